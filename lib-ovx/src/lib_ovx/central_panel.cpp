// The application's central panel, and the plain dock of the shell's tests (see
// central_panel.hpp).

#include "lib_ovx/central_panel.hpp"

#include <algorithm>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/notices.hpp"
#include "lib_model/model/model.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/dock_views.hpp"
#include "lib_ovx/project_window.hpp"

namespace lib_ovx::central_panel {

void StandInDock::open_level_tab(const lib_project::project::LevelViewportArgs& args) {
    tabs_.push_back(Tab{args.level, args.dispatcher->add_sender()});
}

std::optional<std::uint64_t> StandInDock::close_level_tab(const lib_model::LevelKey& level) {
    const auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const Tab& tab) { return tab.level == level; });
    if (found == tabs_.end()) return std::nullopt;
    const std::uint64_t id = found->messenger.id();
    tabs_.erase(found);
    return id;
}

bool StandInDock::has_level_tab(const lib_model::LevelKey& level) const {
    return std::any_of(tabs_.begin(), tabs_.end(), [&](const Tab& tab) { return tab.level == level; });
}

lib_project::project::ViewsFactory stand_in_views() {
    return [](const lib_project::project::ViewsArgs& args) {
        auto dock = std::make_unique<StandInDock>(args.ui_state);
        lib_project::project::open_first_level_tab(*dock, args);
        return dock;
    };
}

}  // namespace lib_ovx::central_panel

namespace lib_ovx::app {
namespace {

void text_line(lib_gui::Context& ctx, const std::string& text) {
    ctx.note_text(text);
    ImGui::TextUnformatted(text.c_str());
}

}  // namespace

// The new project's configurator, over the project awaiting its configuration: kept once it finishes (the project is then configured),
// discarded when the planner abandons it. A project awaiting configuration outside a
// new-project session has no one to answer to and is kept at once.
central_panel::ConfigurationOutcome App::show_new_project_configurator(lib_gui::Context& ctx) {
    namespace npc = lib_gui::editors;
    const auto list = projects.write();
    if (list->empty()) return central_panel::ConfigurationOutcome::NoneYet;
    Project& project = *list->front();
    if (!new_project_session) {
        project.model().write()->open_new_project_configurator = false;
        return central_panel::ConfigurationOutcome::Kept;
    }
    auto& configurator = new_project_session->configurator;
    if (!configurator) {
        configurator = std::make_unique<npc::NewProjectConfigurator>(project.model(), project.settings(),
                                                                     project.dispatcher());
    }
    switch (configurator->show_window(ctx, project.undo_manager().signing_distance_revision())) {
        case npc::ConfiguratorOutcome::Finish:
            configurator.reset();
            project.model().write()->open_new_project_configurator = false;
            return central_panel::ConfigurationOutcome::Kept;
        case npc::ConfiguratorOutcome::Discard:
            configurator.reset();
            return central_panel::ConfigurationOutcome::Discarded;
        case npc::ConfiguratorOutcome::KeepOpen: break;
    }
    return central_panel::ConfigurationOutcome::NoneYet;
}

central_panel::ConfigurationOutcome App::show_main_central_panel(lib_gui::Context& ctx) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                        ImGuiWindowFlags_NoNav;
    auto outcome = central_panel::ConfigurationOutcome::NoneYet;
    ImGui::Begin("##central_panel", nullptr, kFlags);
    bool awaiting_configuration = false;
    {
        const auto list = projects.write();
        if (!list->empty()) {
            Project& project = *list->front();
            auto* window = project_window::project_window_of(project);
            auto* dock = dynamic_cast<dock_views::DockViews*>(window ? window->dock() : nullptr);
            // A level tab closed by a message ends its viewport's mode in this frame.
            if (dock) dock->set_frame_context(&ctx);
            project.check_and_handle_messages();
            awaiting_configuration = project.model().read()->open_new_project_configurator;
            if (dock && !awaiting_configuration) {
                dock->show(ctx);
            } else if (!dock) {
                text_line(ctx, project.file_name());
                const auto model = project.model().read();
                if (const auto* stand_in = dynamic_cast<const central_panel::StandInDock*>(window ? window->dock() : nullptr)) {
                    for (const auto& tab : stand_in->tabs()) {
                        if (const auto* level = model->levels.find(tab.level)) text_line(ctx, level->code);
                    }
                }
            }
            if (window && !awaiting_configuration) {
                window->show_windows(ctx, project);
                window->handle_level_viewport_delete_shortcut(ctx);
            }
            // Last: a drag crosses every pane and window shown before it.
            if (dock && !awaiting_configuration) dock->handle_destination_drag_session(ctx);
        }
    }
    if (awaiting_configuration) outcome = show_new_project_configurator(ctx);
    if (projects.read()->empty()) {
        const ImVec2 min = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        show_splash_screen(ctx, lib_geometry::Rect{lib_geometry::Pos2{min.x, min.y},
                                                   lib_geometry::Pos2{min.x + size.x, min.y + size.y}});
    }
    ImGui::End();
    return outcome;
}


}  // namespace lib_ovx::app
