#pragma once
// GLFW's errors in the log: the error callback the main window installs before it
// starts GLFW.
//
// Every error is logged under the window system's target ("glfw", capped in
// lib_log/setup.hpp) as "GLFW error {code:#x}: {description}" at error level, so that
// it reaches the console and becomes a toast, with one exception: a clipboard read that
// finds no text. GLFW reports a clipboard with no owner (the program that copied quit)
// or with no text in it as GLFW_FORMAT_UNAVAILABLE raised inside the read, and the
// reader already takes it for "no text"; that error, raised while the thread reads the
// system clipboard (lib_utils/clipboard_reading.hpp), is logged at debug level, below
// the cap: neither the console's default filter nor the toasts show it
// (OVX_LOG=glfw=debug does). The same code raised anywhere else (a pixel format the
// display lacks when the window is made) stays an error, as does every other code
// raised during a read.

#include "lib_utils/log.hpp"

namespace lib_ovx::glfw_errors {

// GLFW_FORMAT_UNAVAILABLE (main_window.cpp checks it against GLFW's header).
inline constexpr int kGlfwFormatUnavailable = 0x00010009;

// The level GLFW's error `code` is logged at, `reading_clipboard` telling whether the
// thread was reading the system clipboard's text when GLFW raised it.
[[nodiscard]] lib_utils::log::Level glfw_error_level(int code, bool reading_clipboard);

// The error callback (a GLFWerrorfun): logs the error at `glfw_error_level`, with the
// calling thread's clipboard read as GLFW raised it.
void log_glfw_error(int code, const char* description);

}  // namespace lib_ovx::glfw_errors
