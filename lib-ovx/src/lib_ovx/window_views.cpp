// The start screen, the About window and the toasts as steps of the application's frame.

#include "lib_gui/context.hpp"
#include "lib_ovx/about.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/splash.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_ovx::app {

void App::show_about_window(lib_gui::Context& ctx) { about::ui_show_about_window(ctx, show_about); }

// Draws the start screen and turns the user's choice, if there is one this frame, into a project
// request; the splash itself opens nothing.
void App::show_splash_screen(lib_gui::Context& ctx, const lib_geometry::Rect& panel) {
    const auto action = splash::show(ctx, panel, recent_projects_snapshot());
    if (!action) return;
    // The visitor has to cover each alternative of `kind`: adding one without a handler here stops
    // the build instead of being ignored at run time.
    std::visit(lib_utils::overloaded{
                   [&](const splash::SplashAction::NewProject&) {
                       request_project_action(ctx, PendingProjectAction{PendingProjectAction::New{}});
                   },
                   [&](const splash::SplashAction::OpenProject&) {
                       // Open carries no path here, whereas a recent project supplies its own
                       // below; otherwise both take the same route.
                       request_project_action(ctx, PendingProjectAction{PendingProjectAction::Open{}});
                   },
                   [&](const splash::SplashAction::OpenRecent& recent) {
                       request_project_action(ctx, PendingProjectAction{PendingProjectAction::Open{recent.path}});
                   },
               },
               action->kind);
}

}  // namespace lib_ovx::app

namespace lib_ovx::app {

void App::show_text_logs_as_toasts(lib_gui::Context& ctx) { toasts.show(ctx, log_receiver); }

}  // namespace lib_ovx::app
