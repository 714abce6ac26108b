// Stand-ins for the views still to come (see stand_ins.hpp): the dock, the toasts, and
// the application's About window, menu bar, status bar and central panel.

#include "lib_ovx/stand_ins.hpp"

#include <algorithm>

#include <imgui.h>

#include "lib_gui/context.hpp"
#include "lib_gui/i18n/i18n.hpp"
#include "lib_gui/notices.hpp"
#include "lib_model/model/model.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/project_window.hpp"

namespace lib_ovx::stand_ins {
namespace {
constexpr auto kNoteTime = std::chrono::milliseconds(7500);
constexpr std::size_t kMaxNotes = 5;
}  // namespace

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

void Toasts::show(lib_gui::Context& ctx, lib_utils::Receiver<lib_log::LogMsg>& records) {
    const auto now = std::chrono::steady_clock::now();
    while (auto record = records.try_recv()) {
        notes_.push_back(Note{lib_gui::notices::present(*record, lib_gui::i18n::context(ctx)), now + kNoteTime});
    }
    while (notes_.size() > kMaxNotes) notes_.pop_front();
    while (!notes_.empty() && notes_.front().until <= now) notes_.pop_front();
    if (notes_.empty()) return;
    ctx.request_repaint_after(notes_.front().until - now);

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + viewport->WorkSize.x - 10.0f,
                                   viewport->WorkPos.y + viewport->WorkSize.y - 30.0f),
                            ImGuiCond_Always, ImVec2(1.0f, 1.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(420.0f, viewport->WorkSize.y));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##toasts", nullptr, kFlags)) {
        for (const Note& note : notes_) {
            ctx.note_text(note.text);
            ImGui::PushTextWrapPos(400.0f);
            ImGui::TextUnformatted(note.text.c_str());
            ImGui::PopTextWrapPos();
            ImGui::Separator();
        }
    }
    ImGui::End();
}

}  // namespace lib_ovx::stand_ins

namespace lib_ovx::app {
namespace {

void text_line(lib_gui::Context& ctx, const std::string& text) {
    ctx.note_text(text);
    ImGui::TextUnformatted(text.c_str());
}

}  // namespace


stand_ins::ConfigurationOutcome App::show_main_central_panel(lib_gui::Context& ctx) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                        ImGuiWindowFlags_NoNav;
    auto outcome = stand_ins::ConfigurationOutcome::NoneYet;
    ImGui::Begin("##central_panel", nullptr, kFlags);
    {
        const auto list = projects.write();
        if (!list->empty()) {
            Project& project = *list->front();
            project.check_and_handle_messages();
            text_line(ctx, project.file_name());
            auto* window = project_window::project_window_of(project);
            {
                const auto model = project.model().read();
                if (model->open_new_project_configurator) outcome = stand_ins::ConfigurationOutcome::Kept;
                if (const auto* dock = dynamic_cast<const stand_ins::StandInDock*>(window ? window->dock() : nullptr)) {
                    for (const auto& tab : dock->tabs()) {
                        if (const auto* level = model->levels.find(tab.level)) text_line(ctx, level->code);
                    }
                }
            }
            if (window && outcome == stand_ins::ConfigurationOutcome::NoneYet) window->show_windows(ctx, project);
        }
    }
    if (outcome == stand_ins::ConfigurationOutcome::Kept) {
        const auto list = projects.write();
        if (!list->empty()) list->front()->model().write()->open_new_project_configurator = false;
    }
    if (projects.read()->empty()) {
        const ImVec2 min = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        show_splash_screen(ctx, lib_geometry::Rect{lib_geometry::Pos2{min.x, min.y},
                                                   lib_geometry::Pos2{min.x + size.x, min.y + size.y}});
    }
    ImGui::End();
    return outcome;
}

void App::show_text_logs_as_toasts(lib_gui::Context& ctx) { toasts.show(ctx, log_receiver); }

}  // namespace lib_ovx::app
