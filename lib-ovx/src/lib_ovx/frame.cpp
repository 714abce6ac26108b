// The frame loop: `App::ui` and the steps it takes itself (see lib_ovx/app.hpp for the
// order).

#include <array>
#include <utility>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_log/notice.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/commands.hpp"
#include "lib_ovx/error.hpp"
#include "lib_ovx/project_action_ui.hpp"
#include "lib_utils/file_names.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/open_requests.hpp"

namespace lib_ovx::app {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::app";

bool is_project_file(const std::filesystem::path& path) { return lib_utils::has_extension(path.string(), "ovx"); }

}  // namespace

// The order matters: tasks from other threads and fonts come first, saves are polled before the
// close and quit steps that test them, and actions are requested before the panels are drawn.
void App::ui(lib_gui::Context& ctx) {
    run_main_thread_tasks(ctx);
    font_step(ctx);
    history_shortcuts(ctx);
    poll_save_job_results(ctx);
    process_pending_save(ctx);
    handle_close_requested(ctx);
    handle_quit_request(ctx);
    handle_startup_action(ctx);
    handle_open_requests(ctx);
    handle_file_drops(ctx);
    if (show_about) show_about_window(ctx);
    top_panel(ctx);
    bottom_panel(ctx);
    const central_panel::ConfigurationOutcome outcome = show_main_central_panel(ctx);
    // NoneYet leaves the session open for the next frame; any other outcome resolves it, and only
    // if a session exists.
    if (outcome != central_panel::ConfigurationOutcome::NoneYet && new_project_session) {
        resolve_new_project_session(ctx, outcome);
    }
    save_shortcut(ctx);
    show_unsaved_changes_dialog(ctx);
    localisation.show(ctx);
    if (new_project_dialog) show_new_project_dialog(ctx);
    // show_saving is called whenever a save runs, even with no pending save; the flag is set only
    // when it returns true. process_pending_save has already run, so it can see the flag from the
    // next frame on.
    if (save_in_progress && project_action_ui::show_saving(ctx) && pending_save) pending_save->shown = true;
    show_text_logs_as_toasts(ctx);
    // While a project opens or saves, the whole window shows the wait cursor (asked for
    // last, so no view's own cursor hides it).
    if (save_in_progress || project_open_running(ctx)) ctx.set_cursor(lib_gui::CursorIcon::Wait);

    const auto now = std::chrono::steady_clock::now();
    if (now - last_storage_save >= kAutoSaveInterval) {
        save_storage();
        last_storage_save = now;
        // An idle loop sleeps until something asks for a frame, so each save books the frame for
        // the next one.
        ctx.request_repaint_after(kAutoSaveInterval);
    }
    // Comes last because handle_close_requested cancels any close it finds at the start of a
    // frame.
    if (services.termination->termination_approved()) services.window->close();
}

void App::run_main_thread_tasks(lib_gui::Context& ctx) {
    // The waiting tasks are taken out as one batch before the first runs, so a task posted by a
    // running task waits for the next frame.
    for (auto& task : services.tasks->take_all()) task(*this, ctx);
}

void App::font_step(lib_gui::Context& ctx) {
    std::vector<lib_gui::fonts::UniversalFallbackFont> project_fonts;
    {
        // Without a project the list stays empty. The scope ends the model's read access before
        // fonts.run; only the copied list goes on.
        if (!projects.empty()) {
            const auto model = projects.front()->model().read();
            project_fonts = lib_gui::views::toolkit_fonts(model->universal_font_order);
        }
    }
    fonts.run(ctx, project_fonts, localisation.localisation_fonts());
    localisation.activate_pending(ctx);
}

void App::history_shortcuts(lib_gui::Context& ctx) {
    // These run before the panels, so a step is taken before this frame's views are drawn.
    constexpr std::array kHistory{commands::CommandId::Undo, commands::CommandId::Redo};
    commands::run_shortcuts(*this, ctx, kHistory);
}

void App::handle_close_requested(lib_gui::Context& ctx) {
    if (services.window->close_requested()) {
        // The window never closes by itself: a close becomes the Quit action, which
        // offers to save first; while a save runs, the Quit waits for it.
        services.window->cancel_close();
        // During a new project session the close is cancelled and nothing else happens. Otherwise
        // a running or waiting save only sets the flag, and an action already pending keeps a
        // second Quit from being requested.
        if (save_in_progress || pending_save) {
            if (!new_project_session) quit_after_save = true;
        } else if (!new_project_session && !pending_project_action) {
            request_project_action(ctx, PendingProjectAction{PendingProjectAction::Quit{}});
            ctx.request_repaint();
        }
    }
    // Tested every frame, not just on a close: a close pressed during a save requests its Quit on
    // the first frame with no save running or pending. Clearing the flag first makes that happen
    // once.
    if (quit_after_save && !save_in_progress && !pending_save) {
        quit_after_save = false;
        request_project_action(ctx, PendingProjectAction{PendingProjectAction::Quit{}});
        ctx.request_repaint();
    }
}

void App::handle_quit_request(lib_gui::Context& ctx) {
    if (!lib_utils::termination::take_quit_requested()) return;
    // The confirmation is used up by one reply, so a later quit request goes through the Quit
    // action again.
    if (quit_confirmed) {
        quit_confirmed = false;
        services.termination->reply_to_pending_termination(true);
        return;
    }
    request_project_action(ctx, PendingProjectAction{PendingProjectAction::Quit{}});
}

void App::handle_startup_action(lib_gui::Context& ctx) {
    std::optional<PendingProjectAction> action;
    {
        // The action runs at most once, and only while no project is open; if one is already open,
        // it is dropped for good.
        if (projects.empty()) action = std::exchange(startup_action, std::nullopt);
        else startup_action.reset();
    }
    if (action) request_project_action(ctx, std::move(*action));
}

void App::handle_open_requests(lib_gui::Context& ctx) {
    // The directory is tested first, so the dirty mark isn't taken when there is nowhere to read
    // the requests from.
    if (!services.runtime_dir || !lib_utils::open_requests::take_open_requests_dirty()) return;
    auto paths = lib_utils::open_requests::take_open_files(*services.runtime_dir);
    if (paths.empty()) return;
    // Only the last path counts: a.ovx then b.ovx opens b.ovx, while a.ovx then c.txt opens
    // nothing and warns.
    std::filesystem::path last = std::move(paths.back());
    if (is_project_file(last)) {
        request_project_action(ctx, PendingProjectAction{PendingProjectAction::Open{std::move(last)}});
    } else {
        lib_log::Notice("notice-unsupported-open-file").with_argument("path", last).emit(lib_utils::log::Level::Warn);
    }
}

void App::handle_file_drops(lib_gui::Context& ctx) {
    const std::vector<window::DroppedFile> dropped = services.window->dropped_files();
    if (dropped.empty()) return;
    // Here the first project file wins: notes.txt, a.ovx, b.ovx opens a.ovx and ignores the rest.
    // A file with a path is judged by that path alone; one without needs both a project file name
    // and its bytes.
    for (const window::DroppedFile& file : dropped) {
        if (file.path) {
            if (!is_project_file(*file.path)) continue;
            request_project_action(ctx, PendingProjectAction{PendingProjectAction::Open{*file.path}});
            return;
        }
        if (!file.name.empty() && is_project_file(file.name) && file.bytes) {
            request_project_action(ctx, PendingProjectAction{PendingProjectAction::OpenBytes{file.name, file.bytes}});
            return;
        }
    }
    // Reached only when files were dropped and none of them qualified.
    lib_log::Notice("notice-no-dropped-project").emit(lib_utils::log::Level::Warn);
}

void App::save_shortcut(lib_gui::Context& ctx) {
    constexpr std::array kSave{commands::CommandId::Save, commands::CommandId::SaveAs};
    commands::run_shortcuts(*this, ctx, kSave);
}

}  // namespace lib_ovx::app
