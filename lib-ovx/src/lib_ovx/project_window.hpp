#pragma once
// The project window's state, kept with the open project: the dock of panes the
// project's views factory made, and the manager windows and dialogs of the project
// (each open exactly while its editor exists; opening builds the editor from the
// current model and settings, closing drops it).
//
// It is the project's views object (`Project::views()`), wrapped around the dock, so it
// lives and dies with the project, before the project's dispatcher: every editor it
// holds registers with that dispatcher. Level tabs, the layout and the level-tab query
// are the dock's.

#include <memory>
#include <optional>

#include "lib_gui/plan/context_menu/level_plan_export.hpp"
#include "lib_ovx/sign_id_reenum_dialog.hpp"
#include "lib_project/project/project.hpp"
#include "lib_project/project/views.hpp"

namespace lib_gui::editors::sign_type_editor {
class SignTypeEditor;
}
namespace lib_gui::reports {
class ReportDialog;
}
namespace lib_gui::editors {
class SettingsEditor;
}
namespace lib_gui::editors::levels_editor {
class LevelsEditor;
}
namespace lib_gui::editors::project_editor {
class ProjectEditor;
class MessageDisplayEditor;
}
namespace lib_gui::editors::dest_dict_editor {
class DestinationDictionaryEditor;
}
namespace lib_gui {
class Context;
}

namespace lib_ovx::project_window {

using lib_project::project::Project;

// What a dock offers the Edit menu for its active level tab (the first level tab shown,
// in the dock's order) and for the level holding the keyboard scope. A dock without
// level viewports does not offer it, and the entries stay disabled.
class LevelEdits {
public:
    virtual ~LevelEdits() = default;
    // The active level tab has been laid out (it has a rectangle on screen).
    virtual bool active_level_laid_out() const = 0;
    // The active level's selection holds a path point, path segment or sign.
    virtual bool active_level_has_selection() const = 0;
    // The dock's internal clipboard holds a path point, path segment or sign.
    virtual bool clipboard_has_objects() const = 0;
    virtual void paste_into_active_level() = 0;
    virtual void cut_active_selection(lib_gui::Context& ctx) = 0;
    virtual void copy_active_selection(lib_gui::Context& ctx) = 0;
    virtual void copy_active_selection_as_image(lib_gui::Context& ctx) = 0;
    // Deletes the selection of the level holding the keyboard scope.
    virtual void delete_keyboard_level_selection(lib_gui::Context& ctx) = 0;
    // The level the active level tab shows.
    virtual std::optional<lib_model::LevelKey> active_level() const { return std::nullopt; }
    // A level menu's plan export waiting for the report dialog (taken: asked once).
    virtual std::optional<lib_gui::plan::context_menu::LevelPlanExportRequest> take_level_plan_export_request() {
        return std::nullopt;
    }
};

class ProjectWindow final : public lib_project::project::ProjectViews {
public:
    ProjectWindow(std::unique_ptr<lib_project::project::ProjectViews> dock,
                  const lib_project::project::ViewsArgs& args);
    ~ProjectWindow() override;

    void open_level_tab(const lib_project::project::LevelViewportArgs& args) override;
    std::optional<std::uint64_t> close_level_tab(const lib_model::LevelKey& level) override;
    lib_utils::Result<std::optional<std::string>> layout_text() const override;
    bool has_level_tab(const lib_model::LevelKey& level) const override;

    lib_project::project::ProjectViews* dock() { return dock_.get(); }

    // The manager windows: open (the editor built) when closed, closed (dropped) when open.
    void toggle_sign_type_manager_window();
    void toggle_levels_manager_window();
    void toggle_settings_manager_window(const std::shared_ptr<std::atomic<bool>>& settings_modified);
    bool sign_type_manager_open() const { return sign_type_editor_ != nullptr; }
    bool levels_manager_open() const { return levels_editor_ != nullptr; }
    bool settings_manager_open() const { return settings_editor_ != nullptr; }
    // The destination dictionary in its floating window (the dock's pane comes with the dock).
    void toggle_destination_dictionary_window();
    bool destination_dictionary_open() const { return dictionary_editor_ != nullptr; }

    // The project properties dialog: an existing editor keeps its entries.
    void open_project_properties_dialog();
    bool project_properties_open() const { return project_properties_open_ && project_editor_; }

    // The message display dialog: open while its editor exists; opening an open dialog
    // keeps its entries.
    void open_message_display_dialog();
    bool message_display_open() const { return message_display_editor_ != nullptr; }

    // The Edit menu's operations on the active level; nothing without a level tab.
    bool has_active_selection() const;
    // The clipboard is asked first, then whether a level tab is active.
    bool can_paste_from_clipboard() const;
    // Pastes into the active level tab once it has been laid out, arming the project's
    // one-shot duplicate sign id check first.
    void edit_paste(Project& project);
    void edit_cut_ovx(lib_gui::Context& ctx);
    void edit_copy_ovx(lib_gui::Context& ctx);
    void edit_copy_image(lib_gui::Context& ctx);
    void edit_delete_selection(lib_gui::Context& ctx);

    // The report dialog ("file-export-reports"): a new whole-project dialog replaces
    // the one held; dropped in the frame it closes.
    void open_report_dialog();
    bool report_dialog_open() const { return report_dialog_ != nullptr; }

    // The sign id re-enumeration dialog.
    void open_sign_id_reenumerate_dialog(Project& project);
    bool sign_id_reenumerate_dialog_open() const { return reenum_dialog_.dialog_open; }
    sign_id_reenum_dialog::ReenumDialogState& sign_id_reenumerate_dialog() { return reenum_dialog_; }

    // One frame of the manager windows and the dialogs, in that order.
    void show_windows(lib_gui::Context& ctx, Project& project);
    // The delete shortcut: Delete, else Backspace, without Control, deletes the selection
    // of the level holding the keyboard scope (see `delete_shortcut_may_act`).
    void handle_level_viewport_delete_shortcut(lib_gui::Context& ctx);

private:
    void window_project_properties(lib_gui::Context& ctx, Project& project);
    LevelEdits* edits() const { return dynamic_cast<LevelEdits*>(dock_.get()); }

    std::unique_ptr<lib_project::project::ProjectViews> dock_;
    lib_project::project::ModelHandle model_;
    lib_project::project::SettingsHandle settings_;
    lib_model::messenger::MsgDispatcher* dispatcher_;
    std::unique_ptr<lib_gui::editors::sign_type_editor::SignTypeEditor> sign_type_editor_;
    std::unique_ptr<lib_gui::editors::SettingsEditor> settings_editor_;
    std::unique_ptr<lib_gui::editors::levels_editor::LevelsEditor> levels_editor_;
    std::unique_ptr<lib_gui::editors::project_editor::ProjectEditor> project_editor_;
    std::unique_ptr<lib_gui::editors::project_editor::MessageDisplayEditor> message_display_editor_;
    std::unique_ptr<lib_gui::editors::dest_dict_editor::DestinationDictionaryEditor> dictionary_editor_;
    std::unique_ptr<lib_gui::reports::ReportDialog> report_dialog_;
    bool project_properties_open_ = false;
    sign_id_reenum_dialog::ReenumDialogState reenum_dialog_;
};

// What keeps the delete shortcut from the plan this frame.
struct DeleteShortcutState {
    bool text_field_focused = false;
    bool suppressed_by_window = false;
    bool popup_or_modal_open = false;
    bool level_scope_active = false;
};
bool delete_shortcut_may_act(const DeleteShortcutState& state);

// Wraps each dock the factory makes in a project window.
lib_project::project::ViewsFactory with_project_window(lib_project::project::ViewsFactory dock);

// The project's window, when its views are one.
ProjectWindow* project_window_of(Project& project);

}  // namespace lib_ovx::project_window
