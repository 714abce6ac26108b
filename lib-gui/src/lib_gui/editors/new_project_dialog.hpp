#pragma once
// The New project dialog: before a new project is made, the planner chooses its
// conventions (geometry unit, walking-distance and sign-dimension units, output
// language, output formatting locale, message ordering locale), starting from the
// options suggested for the user's language and region.
//
// The shell shows it every frame and gets back Create (with the chosen options),
// Cancelled, or StillOpen. Cancelling (the button, Escape or a click beside the dialog)
// closes it at once while every choice is as it started; otherwise a confirmation asks
// first. When creating the project from the options fails, the shell hands the error
// text back (`set_error`): the dialog shows it and stays open with its choices.
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "lib_model/presentation/project_creation.hpp"

namespace lib_gui {
class Context;
}

namespace lib_i18n {
class Catalogues;
}

namespace lib_gui::editors {

using lib_model::project_creation::ProjectCreationOptions;

struct NewProjectDialogOutcome {
    enum class Kind : std::uint8_t { Create, Cancelled, StillOpen };
    Kind kind = Kind::StillOpen;
    ProjectCreationOptions options;  // with Create
};

class NewProjectDialog {
public:
    explicit NewProjectDialog(ProjectCreationOptions options);

    NewProjectDialogOutcome show(Context& ctx, const lib_i18n::Catalogues& catalogues);
    void set_error(std::string text) { error_ = std::move(text); }

    const std::optional<std::string>& error() const { return error_; }
    // The choices being edited (the ordering locale as its tag).
    const ProjectCreationOptions& options() const { return options_; }
    bool discard_confirmation_open() const { return discard_confirmation_open_; }
    // Whether any choice differs from the one the dialog opened with.
    bool changed() const { return options_ != initial_choices_; }

private:
    // Cancel's rule: closed at once when nothing changed, else asks first.
    NewProjectDialogOutcome cancel();

    ProjectCreationOptions options_;
    ProjectCreationOptions initial_choices_;
    std::optional<std::string> error_;
    bool discard_confirmation_open_ = false;
};

}  // namespace lib_gui::editors
