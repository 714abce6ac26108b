#pragma once
// The application shell: opens the main window and runs the frame loop until the
// window is closed.

#include <filesystem>
#include <optional>

#include "lib_utils/error.hpp"

namespace lib_ovx::app {

// Runs the application with an optional project to open at start (kept for the
// project handling to come). Fails when the window system can't start.
lib_utils::Status run(std::optional<std::filesystem::path> startup_path);

// The central panel: a full-window GUI window, empty until a project or the start
// screen fills it. Call inside a UI frame.
void draw_central_panel();

}  // namespace lib_ovx::app
