#include "lib_ovx/startup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_utils/log.hpp"
#include "lib_utils/native_error.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace {
std::string g_dialog;
void record_dialog(std::string_view title, std::string_view text) {
    g_dialog = std::string(title) + "|" + std::string(text);
}
}  // namespace

TEST(StartupFailure, LogsAndShowsTheMessageWithDetails) {
    EXPECT_EQ(lib_ovx::startup::failure_message("GLX: No GLXFBConfigs returned"),
              "Unable to start the app.\n\nTechnical details\nGLX: No GLXFBConfigs returned");

    auto& capture = lib_utils::test_help::CaptureLogger::install();
    lib_utils::log::set_max_level(lib_utils::log::LevelFilter::Info);
    lib_utils::set_native_error_handler(record_dialog);
    lib_ovx::startup::show_native_failure("no display");
    EXPECT_EQ(g_dialog, "Orvanta Planner|Unable to start the app.\n\nTechnical details\nno display");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{
                                   "ERROR|lib_ovx::startup|Unable to start the app.\n\nTechnical details\nno display"});
}
