#pragma once
// The New project dialog, as a stand-in until the real one lands: it shows the creation
// title and description with Create and Cancel, and creates the project with the
// options suggested from the user's language and formatting locale. A failure to create
// the project stays visible in it.

#include <optional>
#include <string>

#include "lib_model/presentation/project_creation.hpp"

namespace lib_gui {
class Context;
}

namespace lib_i18n {
class Catalogues;
}

namespace lib_ovx::new_project {

using lib_model::project_creation::ProjectCreationOptions;

struct NewProjectDialogOutcome {
    enum class Kind : std::uint8_t { Open, Cancelled, Create };
    Kind kind = Kind::Open;
    ProjectCreationOptions options;  // with Create
};

class NewProjectDialog {
public:
    explicit NewProjectDialog(ProjectCreationOptions options) : options_(std::move(options)) {}

    NewProjectDialogOutcome show(lib_gui::Context& ctx, const lib_i18n::Catalogues& catalogues);
    void set_error(std::string text) { error_ = std::move(text); }
    const std::optional<std::string>& error() const { return error_; }
    const ProjectCreationOptions& options() const { return options_; }

private:
    ProjectCreationOptions options_;
    std::optional<std::string> error_;
};

}  // namespace lib_ovx::new_project
