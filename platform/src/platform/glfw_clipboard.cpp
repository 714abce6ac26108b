#include "platform/glfw_clipboard.hpp"

#include <GLFW/glfw3.h>

#include <string>

#include "lib_utils/clipboard_reading.hpp"

namespace platform {
namespace {

// GLFW's last error on this thread, cleared by reading it.
lib_utils::Status take_glfw_error() {
    const char* description = nullptr;
    if (glfwGetError(&description) == GLFW_NO_ERROR) return lib_utils::ok();
    return lib_utils::fail("GLFW clipboard: {}", description ? description : "unknown error");
}

class GlfwClipboard final : public lib_utils::clipboard::Clipboard {
public:
    lib_utils::Status set_text(std::string_view text) override {
        (void)take_glfw_error();  // an earlier, unrelated error
        const std::string terminated(text);
        glfwSetClipboardString(nullptr, terminated.c_str());
        return take_glfw_error();
    }

    std::optional<std::string> text() override {
        (void)take_glfw_error();
        // GLFW raises "format unavailable" for a clipboard with no text; marked as a
        // read, the error callback knows it for the outcome it is.
        const lib_utils::clipboard::ClipboardReading reading;
        const char* text = glfwGetClipboardString(nullptr);
        if (!take_glfw_error() || text == nullptr) return std::nullopt;
        return std::string(text);
    }

    lib_utils::Status set_image(const lib_utils::clipboard::ClipboardImage&) override {
        return lib_utils::fail("GLFW clipboard: images are not supported");
    }
    std::optional<lib_utils::clipboard::ClipboardImage> image() override { return std::nullopt; }
};

}  // namespace

std::shared_ptr<lib_utils::clipboard::Clipboard> make_glfw_clipboard() {
    return std::make_shared<GlfwClipboard>();
}

void install_glfw_clipboard() { lib_utils::clipboard::install_clipboard(make_glfw_clipboard()); }

}  // namespace platform
