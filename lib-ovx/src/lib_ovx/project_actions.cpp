// Project actions: the gate, their execution, the unsaved-changes step, the window
// title, and the New project dialog with the session of a new project.

#include <utility>

#include <fmt/core.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_model/model/project_creation_options.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_ovx/project_action_ui.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_ovx::app {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::app";

// The fields are matched by position, so their order here must follow that of the model's struct.
lib_model::model::ProjectCreationOptions model_options(const new_project::ProjectCreationOptions& options) {
    return lib_model::model::ProjectCreationOptions{options.project_locale, options.presentation, options.length_unit};
}

}  // namespace

// Runs the action at once when nothing can be lost, otherwise parks it for the dialog. While a new
// project awaits its configuration, actions are dropped, not queued; a termination waiting for a
// reply is declined so that it does not stay unanswered.
void App::request_project_action(lib_gui::Context& ctx, PendingProjectAction action) {
    if (new_project_session) {
        if (action.is<PendingProjectAction::Quit>() && termination_pending()) decline_pending_termination();
        return;
    }
    bool modified = false;
    {
        modified = !projects.empty() && projects.front()->is_modified();
    }
    if (!modified) {
        execute_project_action(ctx, std::move(action));
        return;
    }
    // There is one slot, so this replaces an action parked earlier. The repaint brings up the
    // dialog without waiting for input.
    pending_project_action = std::move(action);
    ctx.request_repaint();
}

// Does not look at unsaved changes: a caller has to settle them first. The action is taken by
// value and visited as mutable so that handlers can move out of it.
void App::execute_project_action(lib_gui::Context& ctx, PendingProjectAction action) {
    using A = PendingProjectAction;
    std::visit(lib_utils::overloaded{
                   [&](A::Close&) {
                       OpenProject closed;
                       {
                           if (!projects.empty()) {
                               // Taken out of the list first, so the project is no longer listed
                               // when it is destroyed below.
                               closed = std::move(projects.front());
                               projects.erase(projects.begin());
                           }
                       }
                       closed.project.reset();
                       ctx.reset_project_ui();
                       update_viewport_title(ctx);
                   },
                   [&](A::New&) {
                       const auto& preferences = localisation.preferences;
                       // Only opens the dialog, filled with options suggested from the user's
                       // language and formatting locale. The open project stays in place until a
                       // new one has been made.
                       new_project_dialog.emplace(new_project::ProjectCreationOptions::suggest(
                           preferences.language, preferences.formatting_locale));
                       ctx.request_repaint();
                   },
                   [&](A::Open& open) { project_pick_and_load_from_file(ctx, std::move(open.path)); },
                   [&](A::OpenBytes& open) { open_project_bytes(ctx, open.path, open.bytes); },
                   [&](A::InstallLoaded& install) { install_loaded_project(ctx, *install.loaded); },
                   [&](A::Quit&) {
                       // A running (or accepted) save is never cut short: the Quit waits for it.
                       if (save_in_progress || pending_save) {
                           quit_after_save = true;
                           return;
                       }
                       // When a termination is already waiting, the quit is its reply; otherwise
                       // the application asks for its own termination, and `quit_confirmed` is
                       // left as it is.
                       if (termination_pending()) {
                           quit_confirmed = false;
                           services.termination->reply_to_pending_termination(true);
                       } else {
                           services.termination->request_application_termination();
                       }
                       ctx.request_repaint();
                   },
               },
               action.kind);
}

void App::show_unsaved_changes_dialog(lib_gui::Context& ctx) {
    // During a save the dialog stays away but the action stays parked, so the dialog returns if
    // the action is still there afterwards.
    if (save_in_progress || !pending_project_action) return;
    std::optional<std::string> name;
    {
        if (!projects.empty()) name = projects.front()->file_name();
    }
    const auto decision = project_action_ui::show_unsaved_changes(
        ctx, name, project_action::kind_of(*pending_project_action));
    if (decision) apply_unsaved_changes_decision(ctx, *decision);
}

void App::apply_unsaved_changes_decision(lib_gui::Context& ctx, Decision decision) {
    if (!pending_project_action) return;
    switch (decision) {
        case Decision::Cancel:
            // Dropping a parked Quit is not enough when a termination waits for its reply; it has
            // to be told no.
            if (pending_project_action->is<PendingProjectAction::Quit>() && termination_pending()) {
                decline_pending_termination();
            }
            pending_project_action.reset();
            break;
        case Decision::Discard: {
            // Set before the action runs, because executing the Quit may read or clear it.
            if (pending_project_action->is<PendingProjectAction::Quit>()) quit_confirmed = true;
            // The slot is emptied before the action runs, so the dialog does not ask again and a
            // reset afterwards can't wipe an action parked meanwhile.
            PendingProjectAction action = std::move(*pending_project_action);
            pending_project_action.reset();
            execute_project_action(ctx, std::move(action));
            break;
        }
        case Decision::Save:
            if (!pending_save && !save_in_progress) {
                // The action is copied, so it also stays parked while the save is pending. The
                // test above keeps a second Save from replacing the first.
                pending_save = PendingSave{*pending_project_action, false, false};
                ctx.request_repaint();
            }
            break;
    }
}

void App::update_viewport_title(lib_gui::Context&) {
    std::string name;
    {
        if (!projects.empty()) name = projects.front()->file_name();
    }
    // With no project open the name part is empty.
    services.window->set_title(fmt::format("{} : {}", app_name, name));
}

// The dialog must exist when this is called. Create builds the project first and touches the open
// one only after that has worked.
void App::show_new_project_dialog(lib_gui::Context& ctx) {
    const auto outcome = new_project_dialog->show(ctx, localisation.catalogues);
    using Kind = new_project::NewProjectDialogOutcome::Kind;
    if (outcome.kind == Kind::Cancelled) {
        new_project_dialog.reset();
        return;
    }
    if (outcome.kind != Kind::Create) return;
    const project_window::WindowMaker windows;
    auto project = Project::new_with_options(model_options(outcome.options), localisation.catalogues, windows.factory());
    if (!project) {
        // The dialog stays open with the reason, and the project list is unchanged.
        new_project_dialog->set_error(project.error().message);
        return;
    }
    new_project_dialog.reset();
    (*project)->set_repaint_request([repaint = ctx.repaint()] { repaint->request(); });
    OpenProject held;
    {
        if (!projects.empty()) {
            // The open project is set aside, not destroyed, so that giving up the new one can
            // bring it back.
            held = std::move(projects.back());
            projects.pop_back();
        }
        projects.push_back(windows.open(std::move(*project)));
    }
    // Made even if no project was open; `held` is then empty. From here on the gate drops actions
    // until the session is resolved.
    new_project_session = NewProjectSession{std::move(held)};
    ctx.reset_project_ui();
    update_viewport_title(ctx);
}

// Ends the session, which must exist. Kept leaves the new project open; any other outcome removes
// it and puts the held one back.
void App::resolve_new_project_session(lib_gui::Context& ctx, central_panel::ConfigurationOutcome outcome) {
    NewProjectSession session = std::move(*new_project_session);
    // Cleared on both paths, so the gate takes actions again.
    new_project_session.reset();
    if (outcome == central_panel::ConfigurationOutcome::Kept) return;  // the held project goes with `session`
    OpenProject discarded;
    {
        if (!projects.empty()) {
            discarded = std::move(projects.back());
            projects.pop_back();
        }
        // Without a held project the list stays empty, as it was before the new project.
        if (session.held.project) projects.push_back(std::move(session.held));
    }
    // The project goes before the interface state is reset and the title is taken from the
    // restored one.
    discarded.project.reset();
    ctx.reset_project_ui();
    update_viewport_title(ctx);
}

}  // namespace lib_ovx::app
