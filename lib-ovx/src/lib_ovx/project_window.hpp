#pragma once
// The project window's state, kept with the open project: the dock of panes the
// project's views factory made, and the manager windows and dialogs of the project
// (each open exactly while its editor exists; opening builds the editor from the
// current model and settings, closing drops it).
//
// It is the project's views object (`Project::views()`), holding the dock, so it lives
// and dies with the project, before the project's dispatcher: every editor it holds
// registers with that dispatcher. Level tabs, the layout and the level-tab query are
// the dock's. The shell makes every project with a window (`WindowMaker`) and keeps the
// window beside it (lib_ovx/open_project.hpp).

#include <memory>
#include <optional>

#include "lib_ovx/dock_views.hpp"
#include "lib_ovx/open_project.hpp"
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

class ProjectWindow final : public lib_project::project::ProjectViews {
public:
    explicit ProjectWindow(const lib_project::project::ViewsArgs& args);
    ~ProjectWindow() override;

    void open_level_tab(const lib_project::project::LevelViewportArgs& args) override;
    std::optional<std::uint64_t> close_level_tab(const lib_model::LevelKey& level) override;
    lib_utils::Result<std::optional<std::string>> layout_text() const override;
    bool has_level_tab(const lib_model::LevelKey& level) const override;

    dock_views::DockViews& dock() { return dock_; }
    const dock_views::DockViews& dock() const { return dock_; }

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

    // The report dialog ("file-export-reports"): a new whole-project dialog replaces
    // the one held; dropped in the frame it closes.
    void open_report_dialog();
    // The report dialog for the location plan of one level only, as a level plan's menu
    // asked (replacing a report dialog that was open).
    void open_level_plan_export(const lib_gui::plan::context_menu::LevelPlanExportRequest& request);

    // The sign id re-enumeration dialog.
    void open_sign_id_reenumerate_dialog(Project& project);

    // One frame of the manager windows and the dialogs, in that order.
    void show_windows(lib_gui::Context& ctx, Project& project);

private:
    void window_project_properties(lib_gui::Context& ctx);

    dock_views::DockViews dock_;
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

// A views factory that makes a project window and remembers the last one it made, so
// that the project built with it is paired with its window without asking the
// project's views their type.
class WindowMaker {
public:
    lib_project::project::ViewsFactory factory() const;
    // `project`, built with `factory()`, with its window (none when the factory made
    // none for it).
    app::OpenProject open(std::unique_ptr<Project> project) const;

private:
    std::shared_ptr<ProjectWindow*> made_ = std::make_shared<ProjectWindow*>(nullptr);
};

}  // namespace lib_ovx::project_window
