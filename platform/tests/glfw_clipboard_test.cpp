#include "platform/glfw_clipboard.hpp"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "lib_utils/clipboard_reading.hpp"
#include "lib_utils/testing/clipboard_lock.hpp"
#include "lib_utils/testing/wait.hpp"

namespace glfw_clipboard_test {

TEST(GlfwClipboard, RefusesBeforeGlfwStartsThenRoundTripsText) {
    auto board = platform::make_glfw_clipboard();
    // Not initialised: the failure is reported, never taken for a copy.
    const auto early = board->set_text("too early");
    ASSERT_FALSE(early);
    EXPECT_NE(early.error().message.find("GLFW clipboard"), std::string::npos);
    EXPECT_EQ(board->text(), std::nullopt);

    if (std::getenv("DISPLAY") == nullptr || glfwInit() != GLFW_TRUE) {
        GTEST_SKIP() << "no display for GLFW";
    }
    const lib_utils::test_help::ClipboardLock clipboard;
    ASSERT_TRUE(clipboard.held());
    ASSERT_TRUE(board->set_text("Sign\tCount\n\"A\"\t3\n\xe2\x86\x92"));
    EXPECT_EQ(board->text(), "Sign\tCount\n\"A\"\t3\n\xe2\x86\x92");

    platform::install_glfw_clipboard();
    ASSERT_TRUE(lib_utils::clipboard::installed_clipboard()->set_text("replaced"));
    EXPECT_EQ(board->text(), "replaced");
    glfwTerminate();
}

namespace {

// GLFW's errors as the error callback saw them: the code, and whether the thread was
// reading the system clipboard then.
std::vector<std::pair<int, bool>>& seen_errors() {
    static std::vector<std::pair<int, bool>> seen;
    return seen;
}

void note_error(int code, const char*) {
    seen_errors().emplace_back(code, lib_utils::clipboard::reading_system_clipboard());
}

}  // namespace

// A clipboard that nobody holds (the program that copied quit) reads as no text. GLFW
// raises "format unavailable" for it inside the read, which is marked as one, so that
// the error callback can tell it from a fault.
TEST(GlfwClipboard, AClipboardNobodyHoldsReadsAsNoTextInsideAMarkedRead) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display for GLFW";
    // On a loaded machine the display may refuse a connection for a while.
    const auto start_glfw = [] { return lib_utils::test_help::wait_until([] { return glfwInit() == GLFW_TRUE; }); };
    ASSERT_TRUE(start_glfw());
    const lib_utils::test_help::ClipboardLock clipboard;
    ASSERT_TRUE(clipboard.held());
    auto board = platform::make_glfw_clipboard();
    // The text's owner is GLFW's own hidden window: ending GLFW takes it away, and with
    // no clipboard manager on the display the clipboard is left with no owner.
    ASSERT_TRUE(board->set_text("gone with its owner"));
    glfwTerminate();
    ASSERT_TRUE(start_glfw());

    seen_errors().clear();
    const GLFWerrorfun before = glfwSetErrorCallback(note_error);
    const auto text = board->text();
    glfwSetErrorCallback(before);
    if (text == "gone with its owner") {
        glfwTerminate();
        GTEST_SKIP() << "a clipboard manager on the display keeps the text";
    }
    EXPECT_EQ(text, std::nullopt);
    EXPECT_EQ(seen_errors(), (std::vector<std::pair<int, bool>>{{GLFW_FORMAT_UNAVAILABLE, true}}));
    EXPECT_FALSE(lib_utils::clipboard::reading_system_clipboard());
    glfwTerminate();
}

}  // namespace glfw_clipboard_test
