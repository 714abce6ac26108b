#include "lib_ovx/glfw_errors.hpp"

#include "lib_utils/clipboard_reading.hpp"
#include "lib_utils/fatal.hpp"

namespace lib_ovx::glfw_errors {
namespace {

// The window-system target of the logging set-up.
constexpr std::string_view kGlfwTarget = "glfw";

}  // namespace

lib_utils::log::Level glfw_error_level(int code, bool reading_clipboard) {
    // A clipboard with nothing to give as text: the read's own outcome, not a fault.
    if (code == kGlfwFormatUnavailable && reading_clipboard) return lib_utils::log::Level::Debug;
    return lib_utils::log::Level::Error;
}

void log_glfw_error(int code, const char* description) {
    const lib_utils::log::Level level = glfw_error_level(code, lib_utils::clipboard::reading_system_clipboard());
    try {
        OVX_LOG(level, kGlfwTarget, "GLFW error {:#x}: {}", code, description ? description : "");
    } catch (const lib_utils::FatalError&) {
        // The warning trap fired off the main thread; GLFW's C frames can't unwind.
    }
}

}  // namespace lib_ovx::glfw_errors
