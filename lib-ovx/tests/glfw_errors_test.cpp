// GLFW's errors in the log and the toasts: a clipboard read that finds no text is
// neither; every other error is both.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib_log/testing/log_and_toasts.hpp"
#include "lib_ovx/glfw_errors.hpp"
#include "lib_utils/clipboard_reading.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace glfw_errors_test {

namespace {

using lib_log::test_help::LogAndToasts;
using lib_utils::log::Level;

struct GlfwError {
    int code;
    const char* description;
    bool reading_clipboard;  // raised inside a read of the system clipboard
    const char* logged;      // the line in the log
    bool toast;
};

}  // namespace

// The callback fed GLFW's errors, inside a clipboard read or not.
TEST(GlfwErrors, OnlyAnEmptyClipboardReadStaysOutOfTheErrorsAndToasts) {
    const GlfwError cases[] = {
        // Nothing on the clipboard (its owner quit): the read gives no text, and that is all.
        {0x00010009, "X11: Failed to convert selection to string", true,
         "DEBUG|glfw|GLFW error 0x10009: X11: Failed to convert selection to string", false},
        // The same code anywhere else: the display lacks the pixel format the window asks for.
        {0x00010009, "GLX: Failed to find a suitable GLXFBConfig", false,
         "ERROR|glfw|GLFW error 0x10009: GLX: Failed to find a suitable GLXFBConfig", true},
        // Any other fault, during a read or not.
        {0x00010008, "X11: Failed to open display", true, "ERROR|glfw|GLFW error 0x10008: X11: Failed to open display",
         true},
        {0x00010008, "X11: Failed to open display", false, "ERROR|glfw|GLFW error 0x10008: X11: Failed to open display",
         true},
        {0x00010001, "The GLFW library is not initialized", true,
         "ERROR|glfw|GLFW error 0x10001: The GLFW library is not initialized", true},
    };
    auto& seen = LogAndToasts::install();
    std::vector<std::string> logged;
    std::vector<std::string> toasts;
    for (const GlfwError& error : cases) {
        {
            std::optional<lib_utils::clipboard::ClipboardReading> reading;
            if (error.reading_clipboard) reading.emplace();
            lib_ovx::glfw_errors::log_glfw_error(error.code, error.description);
        }
        logged.emplace_back(error.logged);
        if (error.toast) toasts.emplace_back(error.logged);
    }
    EXPECT_EQ(seen.lines(), logged);
    EXPECT_EQ(seen.toasts(), toasts);
}

}  // namespace glfw_errors_test
