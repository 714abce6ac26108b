#pragma once
// The New project configurator: after a new project is made, one floating window with
// four tabs over the new project's model (General: the project properties; Message
// display; Sign types: the Sign Type Manager's body; Levels: the Level Manager's body).
// The embedded editors change the model as they always do, through commands; the
// configurator only navigates between them, keeps the window height fitted to the tab
// shown, refuses to leave a tab or to finish while its editor holds unsaved input, and
// decides whether closing the window abandons the project silently (nothing changed
// since it opened) or after a confirmation.
//
// "Changed" compares the model's JSON text with the text written when the configurator
// opened (the writer is deterministic: equal models give equal texts), and looks at the
// editors' drafts and at half-typed numbers. A model that cannot be written counts as
// changed. A tab click takes effect in a later frame, after the tab left has let go of
// its focused field. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "lib_gui/editors/levels_editor/levels_editor.hpp"
#include "lib_gui/editors/project_editor/message_display_editor.hpp"
#include "lib_gui/editors/project_editor/project_editor.hpp"
#include "lib_gui/editors/sign_type_editor/sign_type_editor.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_i18n/catalogues.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors {

using lib_model::commands::ModelHandle;
using lib_model::messenger::MsgDispatcher;
using sign_type_editor::SettingsHandle;

enum class ConfiguratorTab : std::uint8_t { General, MessageDisplay, SignTypes, Levels };
enum class ConfiguratorOutcome : std::uint8_t { Finish, Discard, KeepOpen };

// The tab body's scroll area: the height of its content and of its visible part.
struct BodyMetrics {
    float content_height = 0.0f;
    float visible_height = 0.0f;
};

// The inputs of the last fitting of the window height to a tab.
struct FitInputs {
    float content_height = 0.0f;
    float available_width = 0.0f;
    float available_height = 0.0f;
    std::optional<ConfiguratorTab> tab;
};

class NewProjectConfigurator {
public:
    NewProjectConfigurator(ModelHandle model, SettingsHandle settings, MsgDispatcher& dispatcher);

    // One frame.
    ConfiguratorOutcome show_window(Context& ctx);

    // Whether anything differs from the project as it was made (see the banner).
    bool changed(Context& ctx);
    bool sign_types_pending() const;
    bool levels_pending() const;

    // A tab click, for a caller: as a click on the tab strip in this frame.
    void request_tab(Context& ctx, ConfiguratorTab tab);

    ConfiguratorTab current_tab() const { return current_tab_; }
    bool section_warning() const { return section_warning_; }
    bool discard_confirmation_open() const { return discard_confirmation_open_; }
    const std::optional<float>& general_body_height() const { return general_body_height_; }
    Id window_id() const { return window_id_; }

    project_editor::ProjectEditor& project_editor() { return project_editor_; }
    project_editor::MessageDisplayEditor& message_display_editor() { return message_display_editor_; }
    sign_type_editor::SignTypeEditor& sign_type_editor() { return sign_type_editor_; }
    levels_editor::LevelsEditor& levels_editor() { return levels_editor_; }

private:
    void apply_pending_tab_change(Context& ctx);
    std::optional<ConfiguratorTab> show_tab_strip(Context& ctx);
    BodyMetrics show_tab_body(Context& ctx, ConfiguratorTab tab);
    bool show_footer(Context& ctx);
    bool tab_pending(ConfiguratorTab tab) const;
    void fit_height(Context& ctx, const BodyMetrics& body, lib_geometry::Vec2 window_size, float w, float h);

    sign_type_editor::SignTypeEditor sign_type_editor_;
    project_editor::ProjectEditor project_editor_;
    project_editor::MessageDisplayEditor message_display_editor_;
    levels_editor::LevelsEditor levels_editor_;
    std::optional<float> general_body_height_;
    std::optional<ConfiguratorTab> pending_tab_;
    std::uint64_t pending_tab_frame_ = 0;
    FitInputs last_fit_inputs_;
    std::optional<std::string> model_snapshot_;  // none: the model could not be written
    Id window_id_;
    ModelHandle model_;
    lib_i18n::Catalogues catalogues_;
    std::optional<lib_geometry::Vec2> pending_size_;
    bool section_warning_ = false;
    bool discard_confirmation_open_ = false;
    std::optional<ConfiguratorTab> requested_tab_;
    ConfiguratorTab current_tab_ = ConfiguratorTab::General;
    ConfiguratorTab last_body_tab_ = ConfiguratorTab::General;
};

// The model's stored form as JSON text; none (logged) when it cannot be written.
std::optional<std::string> model_snapshot(const lib_model::model::Model& model);

}  // namespace lib_gui::editors
