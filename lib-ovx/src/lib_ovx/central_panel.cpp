// The application's central panel (see central_panel.hpp).

#include "lib_ovx/central_panel.hpp"

#include <array>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/notices.hpp"
#include "lib_model/model/model.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/commands.hpp"
#include "lib_ovx/dock_views.hpp"
#include "lib_ovx/project_window.hpp"

namespace lib_ovx::app {

// The new project's configurator, over the project of the new-project session: kept once
// it finishes (the project is then configured), discarded when the planner abandons it.
central_panel::ConfigurationOutcome App::show_new_project_configurator(lib_gui::Context& ctx) {
    namespace npc = lib_gui::editors;
    if (projects.empty() || !new_project_session) return central_panel::ConfigurationOutcome::NoneYet;
    Project& project = *projects.front();
    auto& configurator = new_project_session->configurator;
    if (!configurator) {
        configurator = std::make_unique<npc::NewProjectConfigurator>(project.model(), project.settings(),
                                                                     project.dispatcher());
    }
    switch (configurator->show_window(ctx)) {
        case npc::ConfiguratorOutcome::Finish:
            configurator.reset();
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
    project_window::ProjectWindow* window = nullptr;
    {
        if (!projects.empty()) {
            window = projects.front().window;
            // A level tab closed by a message ends its viewport's mode in this frame.
            if (window) window->dock().set_frame_context(&ctx);
            projects.front()->check_and_handle_messages();
            // A new project shows its configurator until the session has its outcome.
            awaiting_configuration = new_project_session.has_value();
            if (window && !awaiting_configuration) {
                // A level plan's menu asked for its plan export: the report dialog,
                // shown with the windows below.
                if (const auto asked = window->dock().show(ctx).level_plan_export) {
                    window->open_level_plan_export(*asked);
                }
            }
        }
    }
    if (window && !awaiting_configuration) {
        // The clipboard keys after the dock (whose plans took the keyboard scope).
        constexpr std::array kClipboard{commands::CommandId::CopyImage, commands::CommandId::CopyObjects,
                                        commands::CommandId::CutObjects, commands::CommandId::Paste};
        commands::run_shortcuts(*this, ctx, kClipboard);
        {
            if (!projects.empty() && projects.front().window == window) window->show_windows(ctx, *projects.front());
        }
        // Delete after the floating windows, which may keep it from the plan.
        constexpr std::array kDelete{commands::CommandId::Delete};
        commands::run_shortcuts(*this, ctx, kDelete);
        // Last: a drag crosses every pane and window shown before it.
        if (!projects.empty() && projects.front().window == window) window->dock().handle_destination_drag_session(ctx);
    }
    if (awaiting_configuration) outcome = show_new_project_configurator(ctx);
    if (projects.empty()) {
        const ImVec2 min = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        show_splash_screen(ctx, lib_geometry::Rect{lib_geometry::Pos2{min.x, min.y},
                                                   lib_geometry::Pos2{min.x + size.x, min.y + size.y}});
    }
    ImGui::End();
    return outcome;
}


}  // namespace lib_ovx::app
