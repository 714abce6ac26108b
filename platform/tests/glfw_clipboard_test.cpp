#include "platform/glfw_clipboard.hpp"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <cstdlib>

#include "lib_utils/testing/clipboard_lock.hpp"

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

}  // namespace glfw_clipboard_test
