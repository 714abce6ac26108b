// Saving projects: the request, the pending save (one frame showing the saving dialog,
// then the snapshot, the path and the save thread) and the results.

#include <utility>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_log/notice.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/error.hpp"
#include "lib_utils/fatal.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/log.hpp"

namespace lib_ovx::app {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::app";

// Why a save stopped before its thread started.
struct Stopped {
    std::optional<std::string> error;  // none: the save panel was cancelled
};

}  // namespace

void App::request_project_save(lib_gui::Context& ctx, bool save_as, std::optional<PendingProjectAction> follow_up) {
    if (pending_save || save_in_progress) return;
    pending_save = PendingSave{std::move(follow_up), save_as, false};
    ctx.request_repaint();
}

void App::process_pending_save(lib_gui::Context& ctx) {
    if (!pending_save) return;
    if (!save_in_progress) {
        // From this frame on the saving dialog is drawn (the wait cursor comes with the
        // window's cursor requests).
        save_in_progress = true;
        ctx.request_repaint();
        return;
    }
    if (!pending_save->shown) {
        // The dialog is not on screen yet (the toolkit lays a new window out unseen
        // first): the snapshot and the panel wait for it.
        ctx.request_repaint();
        return;
    }
    PendingSave save = std::move(*pending_save);
    pending_save.reset();
    const bool quitting_on_request = save.follow_up && save.follow_up->is<PendingProjectAction::Quit>() &&
                                     termination_pending();

    const auto stop = [&](const Stopped& stopped) {
        save_in_progress = false;
        if (stopped.error) OVX_ERROR("Error while saving file: {}", *stopped.error);
        if (quitting_on_request) {
            pending_project_action.reset();
            decline_pending_termination();
        }
    };

    std::optional<std::filesystem::path> current_path;
    std::string file_name;
    {
        if (projects.empty()) return stop(Stopped{error::no_project().debug_text()});
        current_path = projects.front()->file_path();
        file_name = projects.front()->file_name();
    }
    lib_utils::Result<lib_project::project::ProjectSaveSnapshot> snapshot = lib_utils::fail("no snapshot");
    {
        if (projects.empty()) return stop(Stopped{error::no_project().debug_text()});
        snapshot = projects.front()->save_snapshot();
    }
    if (!snapshot) return stop(Stopped{snapshot.error().message});

    std::filesystem::path path;
    if (save.save_as || !current_path) {
        auto picked = lib_utils::file_loader::pick_save_path(
            file_name, save.save_as ? current_path : std::nullopt, lib_gui::i18n::text(ctx, "project-file-filter"),
            {"ovx"});
        if (!picked) return stop(Stopped{picked.error().message});
        if (!*picked) return stop(Stopped{});
        path = std::move(**picked);
    } else {
        path = std::move(*current_path);
    }

    auto started = lib_utils::spawn_detached(
        [sender = save_sender, waker = services.tasks->waker(), snapshot = std::move(*snapshot),
         path = std::move(path), follow_up = std::move(save.follow_up)]() mutable {
            auto written = snapshot.write_to(path);
            SaveJobResult result{written ? lib_utils::Expected<std::filesystem::path, std::string>(std::move(path))
                                         : std::unexpected(written.error().message),
                                 std::move(follow_up), snapshot.stamp};
            (void)sender.send(std::move(result));  // nobody to tell once the application is gone
            waker->wake();
        });
    if (!started) lib_utils::fatal_error("failed to spawn thread");
}

void App::poll_save_job_results(lib_gui::Context& ctx) {
    while (auto received = save_receiver.try_recv()) {
        SaveJobResult result = std::move(*received);
        save_in_progress = false;
        if (!result.result) {
            OVX_ERROR("Error while saving file: {}", result.result.error());
            if (result.follow_up && result.follow_up->is<PendingProjectAction::Quit>() && termination_pending()) {
                pending_project_action.reset();
                decline_pending_termination();
            }
            ctx.request_repaint();
            continue;
        }
        const std::filesystem::path& path = *result.result;
        // The saved state counts only when the project did not change after the
        // snapshot: a later change stays unsaved, with its undo history.
        bool saved_as_is = false;
        {
            if (projects.empty()) {
                OVX_ERROR("{}", error::no_project().debug_text());
            } else if (Project& project = *projects.front(); project.is_project_of(result.stamp)) {
                saved_as_is = project.unchanged_since(result.stamp);
                project.set_file_path(path);
                if (saved_as_is) {
                    project.undo_manager().clear();
                    project.clear_settings_dirty();
                    project.clear_model_dirty();
                }
            } else {
                OVX_DEBUG("The saved project is no longer the open one");
            }
        }
        update_viewport_title(ctx);
        recent_projects::add_recent_project(recent_projects, path);
        lib_log::Notice("notice-project-saved").with_argument("path", path).emit(lib_utils::log::Level::Info);
        if (result.follow_up) {
            pending_project_action.reset();
            // With changes made after the snapshot the follow-up asks about them first.
            if (saved_as_is) {
                execute_project_action(ctx, std::move(*result.follow_up));
            } else {
                request_project_action(ctx, std::move(*result.follow_up));
            }
        }
        ctx.request_repaint();
    }
}

}  // namespace lib_ovx::app
