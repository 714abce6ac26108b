/*
 * Holds a project's manager windows and dialogs between frames and draws them. The toggle and open
 * calls draw nothing: they build or drop an editor, and the next show_windows call draws what
 * exists and drops what was closed in that frame. Level tabs and the layout go straight to the
 * dock, which also receives drags started in the dictionary window. WindowMaker pairs a project
 * with its window through one shared slot that its factory overwrites on every call, so open() has
 * to run before the factory makes another window.
 */
#include "lib_ovx/project_window.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <imgui.h>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/floating_window.hpp"
#include "lib_gui/editors/levels_editor/levels_editor.hpp"
#include "lib_gui/editors/project_editor/message_display_editor.hpp"
#include "lib_gui/editors/project_editor/project_editor.hpp"
#include "lib_gui/editors/settings_editor.hpp"
#include "lib_gui/editors/sign_type_editor/sign_type_editor.hpp"
#include "lib_gui/plan/exporter/project_plan_exporter.hpp"
#include "lib_gui/reports/dialog.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"

namespace lib_ovx::project_window {
namespace {
// Names the modal and also, turned into an Id, the owner of the numeric edits pending inside it.
constexpr std::string_view kPropertiesModal = "project_properties_modal";
}  // namespace

ProjectWindow::ProjectWindow(const lib_project::project::ViewsArgs& args)
    : dock_(args), model_(args.model), settings_(args.settings), dispatcher_(&args.dispatcher) {}

// Defined here because the header only forward-declares the editor types, and unique_ptr needs
// them complete to delete them.
ProjectWindow::~ProjectWindow() = default;

void ProjectWindow::open_level_tab(const lib_project::project::LevelViewportArgs& args) { dock_.open_level_tab(args); }

std::optional<std::uint64_t> ProjectWindow::close_level_tab(const lib_model::LevelKey& level) {
    return dock_.close_level_tab(level);
}

lib_utils::Result<std::optional<std::string>> ProjectWindow::layout_text() const { return dock_.layout_text(); }

bool ProjectWindow::has_level_tab(const lib_model::LevelKey& level) const { return dock_.has_level_tab(level); }

void ProjectWindow::toggle_sign_type_manager_window() {
    if (sign_type_editor_) sign_type_editor_.reset();
    else sign_type_editor_ = std::make_unique<lib_gui::editors::sign_type_editor::SignTypeEditor>(model_, settings_, *dispatcher_);
}

void ProjectWindow::toggle_levels_manager_window() {
    if (levels_editor_) levels_editor_.reset();
    else levels_editor_ = std::make_unique<lib_gui::editors::levels_editor::LevelsEditor>(model_, *dispatcher_);
}

void ProjectWindow::toggle_destination_dictionary_window() {
    using lib_gui::editors::dest_dict_editor::DestinationDictionaryEditor;
    if (dictionary_editor_) {
        dictionary_editor_.reset();
    } else {
        // Built in place: the editor is handed out by value and is not moved.
        dictionary_editor_.reset(new DestinationDictionaryEditor(
            DestinationDictionaryEditor::new_with_settings(model_, settings_, *dispatcher_)));
    }
}

void ProjectWindow::toggle_settings_manager_window(const std::shared_ptr<std::atomic<bool>>& settings_modified) {
    if (settings_editor_) settings_editor_.reset();
    else settings_editor_ = std::make_unique<lib_gui::editors::SettingsEditor>(settings_, settings_modified);
}

void ProjectWindow::open_message_display_dialog() {
    if (!message_display_editor_) {
        message_display_editor_ =
            std::make_unique<lib_gui::editors::project_editor::MessageDisplayEditor>(model_, *dispatcher_);
    }
}

void ProjectWindow::open_project_properties_dialog() {
    if (!project_editor_) project_editor_ = std::make_unique<lib_gui::editors::project_editor::ProjectEditor>(model_, *dispatcher_);
    // Set even when the editor already exists: window_project_properties draws only with both the
    // flag and the editor in place, and clears both on closing.
    project_properties_open_ = true;
}

void ProjectWindow::show_windows(lib_gui::Context& ctx, Project& project) {
    // Serves the three editors whose show_window reports closing through keep_open alone. The
    // reset waits until show_window has returned, so an editor is not destroyed while its own code
    // is running.
    const auto show = [&ctx](auto& editor) {
        if (!editor) return;
        bool keep_open = true;
        editor->show_window(ctx, keep_open);
        if (!keep_open) editor.reset();
    };
    show(sign_type_editor_);
    show(settings_editor_);
    show(levels_editor_);
    if (dictionary_editor_) {
        // Handled apart from the lambda because this show_window also returns a drag, which is
        // moved to the dock before the editor can be dropped.
        bool keep_open = true;
        // A drag started in the window goes to the dock's drag session.
        if (auto drag = dictionary_editor_->show_window(ctx, keep_open)) {
            dock_.dock().start_destination_drag(std::move(*drag));
        }
        if (!keep_open) dictionary_editor_.reset();
    }
    window_project_properties(ctx);
    // The dialog state is a plain member, not an editor built on opening, so its scope choices and
    // last mapping survive closing.
    sign_id_reenum_dialog::show_sign_id_reenumerate_dialogs(ctx, reenum_dialog_, project);
    if (message_display_editor_ &&
        !lib_gui::editors::project_editor::show_message_display_dialog(ctx, *message_display_editor_)) {
        message_display_editor_.reset();
    }
    if (report_dialog_) {
        report_dialog_->show(ctx);
        // The report dialog signals closing through its own open field, which is read after the
        // frame has been drawn.
        if (!report_dialog_->open) report_dialog_.reset();
    }
}

void ProjectWindow::open_report_dialog() {
    report_dialog_ = std::make_unique<lib_gui::reports::ReportDialog>(
        model_, settings_, std::make_shared<const lib_gui::plan::exporter::ProjectPlanExporter>(model_, settings_));
}

void ProjectWindow::open_level_plan_export(const lib_gui::plan::context_menu::LevelPlanExportRequest& request) {
    // Has to come first: the limit to one level is set on the new dialog, and a later
    // whole-project dialog starts without it because it is a new object too.
    open_report_dialog();
    report_dialog_->plan_only = {request.level, request.format == lib_gui::plan::context_menu::PlanFileFormat::Pdf
                                                    ? lib_gui::reports::PlanFormat::Pdf
                                                    : lib_gui::reports::PlanFormat::Svg};
}

void ProjectWindow::open_sign_id_reenumerate_dialog(Project& project) {
    sign_id_reenum_dialog::open_sign_id_reenumerate_dialog(reenum_dialog_, project, dock_.active_level());
}

void ProjectWindow::window_project_properties(lib_gui::Context& ctx) {
    if (!project_properties_open_) return;
    // A flag without an editor has nothing to draw, so it is cleared.
    if (!project_editor_) {
        project_properties_open_ = false;
        return;
    }
    const ImVec2 content = ImGui::GetMainViewport()->WorkSize;
    // Leaves 60 units of the work area free, within fixed bounds: 1280 wide gives 940, 800 gives
    // 740, and 280 gives 240 instead of 220.
    const float width = std::clamp(content.x - 60.0f, 240.0f, 940.0f);
    const float max_height = std::max(content.y - 160.0f, 80.0f);
    const lib_gui::Id owner = lib_gui::Id::from_text(kPropertiesModal);
    bool close = false;
    lib_gui::Modal modal(ctx, kPropertiesModal);
    const auto outcome = modal.with_width(width).show([&] {
        lib_gui::header(ctx, lib_gui::i18n::text(ctx, "project-properties-title"));
        // The body shrinks to its fields, scrolling beyond its greatest height; the
        // editor keeps the dialog's item spacing inside it.
        const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
        lib_gui::scroll_body(ctx, {true, true}, max_height, [&] {
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, spacing);
            // The previous owner is put back after the fields are drawn; otherwise numeric fields
            // drawn later in the frame would file their edits under this dialog.
            const auto previous = lib_gui::widgets::NumericInput::current_owner(ctx);
            lib_gui::widgets::NumericInput::set_owner(ctx, owner);
            project_editor_->show_ui(ctx);
            lib_gui::widgets::NumericInput::set_owner(ctx, previous);
            ImGui::PopStyleVar();
        });
        lib_gui::footer(ctx);
        if (lib_gui::close_row(ctx)) close = true;
    });
    if (!close && !outcome.should_close) return;
    // Every way of closing keeps what was entered; unconfirmed numbers are dropped.
    lib_gui::widgets::NumericInput::cancel_scope(ctx, owner);
    // Needs the editor alive, so the reset comes last.
    project_editor_->commit_pending();
    project_properties_open_ = false;
    project_editor_.reset();
}

lib_project::project::ViewsFactory WindowMaker::factory() const {
    // Captures the shared slot rather than the maker, so the factory stays usable after the
    // WindowMaker is gone. The slot only observes: ownership of the window goes to the caller.
    return [made = made_](const lib_project::project::ViewsArgs& args) {
        auto window = std::make_unique<ProjectWindow>(args);
        *made = window.get();
        return window;
    };
}

app::OpenProject WindowMaker::open(std::unique_ptr<Project> project) const {
    ProjectWindow* window = *made_;
    const lib_project::project::ProjectViews* made_views = window;
    // The window is handed over only if the project's views are that very object. If the factory
    // made window A for one project and then B for another, opening the first finds B in the slot
    // and gets a null window. A null project also gets none.
    if (project == nullptr || made_views == nullptr || project->views() != made_views) window = nullptr;
    return app::OpenProject{std::move(project), window};
}

}  // namespace lib_ovx::project_window
