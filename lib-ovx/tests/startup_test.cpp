#include "lib_ovx/startup.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lib_utils/log.hpp"
#include "lib_utils/native_error.hpp"

namespace {
std::string g_dialog;
void record_dialog(std::string_view title, std::string_view text) {
    g_dialog = std::string(title) + "|" + std::string(text);
}

struct Capture final : lib_utils::log::Logger {
    std::vector<std::string> lines;
    bool enabled(const lib_utils::log::Metadata&) const override { return true; }
    void log(const lib_utils::log::Record& r) override {
        lines.push_back(std::string(lib_utils::log::level_name(r.level())) + " " +
                        std::string(r.message));
    }
    void flush() override {}
};
}  // namespace

TEST(StartupFailure, LogsAndShowsTheMessageWithDetails) {
    EXPECT_EQ(lib_ovx::startup::failure_message("GLX: No GLXFBConfigs returned"),
              "Unable to start the app.\n\nTechnical details\nGLX: No GLXFBConfigs returned");

    static Capture capture;
    ASSERT_TRUE(lib_utils::log::set_logger(capture).has_value());
    lib_utils::log::set_max_level(lib_utils::log::LevelFilter::Info);
    lib_utils::set_native_error_handler(record_dialog);
    lib_ovx::startup::show_native_failure("no display");
    EXPECT_EQ(g_dialog, "Orvanta Planner|Unable to start the app.\n\nTechnical details\nno display");
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "ERROR Unable to start the app.\n\nTechnical details\nno display");
}
