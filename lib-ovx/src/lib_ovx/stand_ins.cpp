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

namespace lib_ovx::stand_ins {
namespace {
// Each note gets the same lifetime, so the deque is also ordered by expiry and only its front
// needs checking.
constexpr auto kNoteTime = std::chrono::milliseconds(7500);
// Beyond this count the oldest notes go first, even if their time is not up.
constexpr std::size_t kMaxNotes = 5;
}  // namespace

// There is no check for an existing tab: opening a level twice gives two tabs with a sender each,
// and `close_level_tab` then removes the older one.
void StandInDock::open_level_tab(const lib_project::project::LevelViewportArgs& args) {
    tabs_.push_back(Tab{args.level, args.dispatcher->add_sender()});
}

std::optional<std::uint64_t> StandInDock::close_level_tab(const lib_model::LevelKey& level) {
    const auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const Tab& tab) { return tab.level == level; });
    if (found == tabs_.end()) return std::nullopt;
    // The id is read before the erase, which destroys the tab's messenger. Without a matching tab
    // the result is empty and nothing changes.
    const std::uint64_t id = found->messenger.id();
    tabs_.erase(found);
    return id;
}

lib_project::project::ViewsFactory stand_in_views() {
    return [](const lib_project::project::ViewsArgs& args) {
        // The stored layout goes in as text and `layout_text` hands back the same text, so opening
        // or closing tabs does not alter it.
        auto dock = std::make_unique<StandInDock>(args.ui_state);
        lib_project::project::open_first_level_tab(*dock, args);
        return dock;
    };
}

// Drains the channel, trims and expires the notes, then draws what is left. Records taken in one
// call share one deadline; if eight arrive together, the first three are dropped at once and never
// drawn.
void Toasts::show(lib_gui::Context& ctx, lib_utils::Receiver<lib_log::LogMsg>& records) {
    const auto now = std::chrono::steady_clock::now();
    while (auto record = records.try_recv()) {
        notes_.push_back(Note{lib_gui::notices::present(*record, lib_gui::i18n::context(ctx)), now + kNoteTime});
    }
    while (notes_.size() > kMaxNotes) notes_.pop_front();
    while (!notes_.empty() && notes_.front().until <= now) notes_.pop_front();
    if (notes_.empty()) return;
    // Asks for a frame when the oldest note runs out, so it disappears without user input. Expired
    // notes are already gone, so the delay is above zero; with 2 s left on the front note, it is 2
    // s.
    ctx.request_repaint_after(notes_.front().until - now);

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The pivot (1, 1) makes this point the window's bottom-right corner, 10 from the right and 30
    // from the bottom of the work area, so added notes make the window grow upwards.
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + viewport->WorkSize.x - 10.0f,
                                   viewport->WorkPos.y + viewport->WorkSize.y - 30.0f),
                            ImGuiCond_Always, ImVec2(1.0f, 1.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(420.0f, viewport->WorkSize.y));
    // Without NoFocusOnAppearing a new note would take the keyboard focus from the field being
    // typed in.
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
    // ImGui requires End even when Begin returned false.
    ImGui::End();
}

}  // namespace lib_ovx::stand_ins

namespace lib_ovx::app {
namespace {

// The translated label is also the ImGui ID, so two such buttons in one window need different
// texts or a PushID around them.
bool text_button(lib_gui::Context& ctx, lib_i18n::MessageId id) {
    const std::string label = lib_gui::i18n::text(ctx, id);
    return ImGui::Button(label.c_str());
}

// The shortcut is only shown beside the label; ImGui does not react to the key. A disabled item
// never returns true.
bool menu_item(lib_gui::Context& ctx, lib_i18n::MessageId id, const char* shortcut = nullptr, bool enabled = true) {
    const std::string label = lib_gui::i18n::text(ctx, id);
    return ImGui::MenuItem(label.c_str(), shortcut, false, enabled);
}

void text_line(lib_gui::Context& ctx, const std::string& text) {
    ctx.note_text(text);
    ImGui::TextUnformatted(text.c_str());
}

}  // namespace

void App::show_about_window(lib_gui::Context&) { show_about = false; }

void App::top_panel(lib_gui::Context& ctx) {
    if (!ImGui::BeginMainMenuBar()) return;
    // The whole File menu is disabled during a new-project session, so no other project action can
    // start from it meanwhile.
    const bool enabled = !new_project_session;
    // Read once into a plain bool, so the handle from `read()` is released before an item below
    // requests an action or a save.
    const bool has_project = !projects.read()->empty();
    const std::string file = lib_gui::i18n::text(ctx, "menu-file");
    if (ImGui::BeginMenu(file.c_str(), enabled)) {
        if (menu_item(ctx, "file-new-project")) request_project_action(ctx, PendingProjectAction{PendingProjectAction::New{}});
        if (menu_item(ctx, "file-open-project")) {
            request_project_action(ctx, PendingProjectAction{PendingProjectAction::Open{}});
        }
        if (menu_item(ctx, "file-save", shortcuts.save.c_str(), has_project)) request_project_save(ctx, false, std::nullopt);
        if (menu_item(ctx, "file-save-as", nullptr, has_project)) request_project_save(ctx, true, std::nullopt);
        if (menu_item(ctx, "file-close-project", nullptr, has_project)) {
            request_project_action(ctx, PendingProjectAction{PendingProjectAction::Close{}});
        }
        ImGui::Separator();
        if (menu_item(ctx, "file-quit")) request_project_action(ctx, PendingProjectAction{PendingProjectAction::Quit{}});
        ImGui::EndMenu();
    }
    ImGui::EndMainMenuBar();
}

void App::bottom_panel(lib_gui::Context&) {}

// The new project's configurator, over the project awaiting its configuration: kept once it finishes (the project is then configured),
// discarded when the planner abandons it. A project awaiting configuration outside a
// new-project session has no one to answer to and is kept at once.
stand_ins::ConfigurationOutcome App::show_new_project_configurator(lib_gui::Context& ctx) {
    namespace npc = lib_gui::model::new_project_configurator;
    const auto list = projects.write();
    if (list->empty()) return stand_ins::ConfigurationOutcome::NoneYet;
    Project& project = *list->front();
    if (!new_project_session) {
        project.model().write()->open_new_project_configurator = false;
        return stand_ins::ConfigurationOutcome::Kept;
    }
    // The session owns the configurator, so its state lasts from frame to frame; it is created on
    // the first frame that needs it. The reference is valid because a missing session has already
    // returned above.
    auto& configurator = new_project_session->configurator;
    if (!configurator) {
        configurator = std::make_unique<npc::NewProjectConfigurator>(project.model(), project.settings(),
                                                                     project.dispatcher());
    }
    switch (configurator->show_window(ctx, project.undo_manager().signing_distance_revision())) {
        case npc::ConfiguratorOutcome::Finish:
            configurator.reset();
            // Clearing the flag stops `show_main_central_panel` from calling this method again on
            // the next frame. The Discard case leaves it set and reports only through the outcome.
            project.model().write()->open_new_project_configurator = false;
            return stand_ins::ConfigurationOutcome::Kept;
        case npc::ConfiguratorOutcome::Discard:
            configurator.reset();
            return stand_ins::ConfigurationOutcome::Discarded;
        case npc::ConfiguratorOutcome::KeepOpen: break;
    }
    return stand_ins::ConfigurationOutcome::NoneYet;
}

// Fills the work area, handles the front project's messages, and lists its open levels or, with no
// project, the start choices. The result is the configurator's answer, or NoneYet when it was not
// shown.
stand_ins::ConfigurationOutcome App::show_main_central_panel(lib_gui::Context& ctx) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    // NoBringToFrontOnFocus keeps this full-size window behind the others, such as the toasts,
    // when it is clicked.
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                        ImGuiWindowFlags_NoNav;
    auto outcome = stand_ins::ConfigurationOutcome::NoneYet;
    ImGui::Begin("##central_panel", nullptr, kFlags);
    // Copied out of the block so that the project list and model handles are released before
    // `show_new_project_configurator`, which takes write access to both itself.
    bool awaiting_configuration = false;
    {
        const auto list = projects.write();
        if (!list->empty()) {
            Project& project = *list->front();
            // Messages are handled before the model is read, so the texts below show any change
            // they made.
            project.check_and_handle_messages();
            text_line(ctx, project.file_name());
            const auto model = project.model().read();
            awaiting_configuration = model->open_new_project_configurator;
            // The cast gives null for another kind of views, and then no levels are listed. A tab
            // whose level is no longer in the model is skipped as well.
            if (const auto* dock = dynamic_cast<const stand_ins::StandInDock*>(project.views())) {
                for (const auto& tab : dock->tabs()) {
                    if (const auto* level = model->levels.find(tab.level)) text_line(ctx, level->code);
                }
            }
        }
    }
    if (awaiting_configuration) outcome = show_new_project_configurator(ctx);
    // Asked afresh after the configurator has run. The handle lasts only for the condition, so the
    // requests below run without it.
    if (projects.read()->empty()) {
        if (text_button(ctx, "splash-new-project")) {
            request_project_action(ctx, PendingProjectAction{PendingProjectAction::New{}});
        }
        ImGui::SameLine();
        if (text_button(ctx, "splash-open-project")) {
            request_project_action(ctx, PendingProjectAction{PendingProjectAction::Open{}});
        }
        text_line(ctx, lib_gui::i18n::text(ctx, "splash-recent-projects"));
        // The loop walks a local snapshot, backwards so that the newest comes first; a request
        // made inside it cannot disturb the iteration.
        const auto recent = recent_projects_snapshot();
        for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
            ImGui::PushID(static_cast<int>(it - recent.rbegin()));
            ctx.note_text(it->name);
            if (ImGui::Selectable(it->name.c_str())) {
                request_project_action(ctx, PendingProjectAction{PendingProjectAction::Open{it->path}});
            }
            ImGui::PopID();
        }
        text_line(ctx, lib_gui::i18n::text(ctx, "splash-drop-project"));
    }
    ImGui::End();
    return outcome;
}

// Has to run regularly even without new records, because notes expire only inside this call.
void App::show_text_logs_as_toasts(lib_gui::Context& ctx) { toasts.show(ctx, log_receiver); }

}  // namespace lib_ovx::app
