/*
 * Checks that an error goes to stderr until a handler is installed, and to that handler
 * afterwards.
 */
#include "lib_utils/native_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace native_error_test {

namespace {
std::string g_shown;
void record(std::string_view title, std::string_view text) {
    g_shown = std::string(title) + "|" + std::string(text);
}
}  // namespace

TEST(NativeError, CallsTheInstalledHandlerAndDefaultsToStderr) {
    testing::internal::CaptureStderr();
    lib_utils::show_native_error("Orvanta Planner", "startup-failure");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Orvanta Planner: startup-failure\n");

    // Each set gives back the handler it replaces, null meaning the default, so the last set
    // leaves no handler behind for later tests.
    EXPECT_EQ(lib_utils::set_native_error_handler(record), nullptr);
    lib_utils::show_native_error("Title", "Text");
    EXPECT_EQ(g_shown, "Title|Text");
    EXPECT_EQ(lib_utils::set_native_error_handler(nullptr), &record);
}

}  // namespace native_error_test
