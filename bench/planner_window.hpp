#pragma once
// The planner's own window (GLFW, OpenGL) with the application in it, opened as a user
// starts the planner with nothing given, for the benchmarks that draw on a real screen.

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib_log/setup.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/main_window.hpp"

namespace bench_planner_window {

// Opens the window into `window` and the application into `app`; `after_window` runs
// once the window is open, before the application is made. The reason when it cannot
// (no display, no window, no application).
inline std::optional<std::string> open(std::optional<lib_ovx::main_window::MainWindow>& window,
                                       std::unique_ptr<lib_ovx::app::App>& app,
                                       const std::function<void()>& after_window = {}) {
    if (std::getenv("DISPLAY") == nullptr) return std::string("no display");
    lib_log::setup::setup_logging();
    auto opened = lib_ovx::main_window::MainWindow::open(lib_ovx::main_window::WindowOptions{});
    if (!opened) return opened.error().message;
    window.emplace(std::move(*opened));
    if (after_window) after_window();
    lib_ovx::app::AppServices services;
    services.window = lib_ovx::app::main_window_commands(*window);
    auto made = lib_ovx::app::App::try_new_with_startup_path(window->gui(), std::nullopt, std::nullopt,
                                                             std::move(services));
    if (!made) return made.error().message;
    app = std::move(*made);
    return std::nullopt;
}

}  // namespace bench_planner_window
