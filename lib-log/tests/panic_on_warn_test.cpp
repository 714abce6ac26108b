#include "lib_log/panic_on_warn.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "lib_log/notice.hpp"
#include "lib_log/setup.hpp"
#include "lib_utils/fatal.hpp"

using lib_utils::log::Level;

namespace {
constexpr std::string_view kLogTarget = "lib_log::tests";

void setup_with_panic() {
    ::unsetenv("OVX_LOG");
    ::setenv("OVX_PANIC_ON_WARN", "on", 1);
    lib_log::setup::setup_logging();
}

void wait_for(const std::atomic<int>& state, int value) {
    for (int i = 0; i < 400 && state.load() != value; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
}  // namespace

TEST(PanicOnWarn, WarningEndsOnlyTheBackgroundThread) {
    setup_with_panic();
    std::atomic<int> state{0};
    ASSERT_TRUE(lib_utils::spawn_detached([&] {
        state = 1;
        OVX_INFO("infos pass");
        state = 2;
        OVX_WARN("background trouble");
        state = 3;  // never reached
    }));
    wait_for(state, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(state.load(), 2);
    // The fan-out logger's lock was released as the thread unwound.
    std::atomic<int> later{0};
    ASSERT_TRUE(lib_utils::spawn_detached([&] {
        OVX_ERROR("second trouble");
        later = 1;
    }));
    OVX_INFO("main thread still logs");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(later.load(), 0);
}

TEST(PanicOnWarnDeathTest, WarningNoticeOnTheMainThreadEndsTheProgram) {
    EXPECT_EXIT(
        {
            lib_utils::mark_main_thread();
            setup_with_panic();
            lib_log::Notice("notice-bad").emit(Level::Warn);
        },
        testing::ExitedWithCode(101), "warning logged with OVX_PANIC_ON_WARN: notice-bad \\[\\]");
    EXPECT_EXIT(
        {
            lib_utils::mark_main_thread();
            setup_with_panic();
            OVX_ERROR("it broke");
        },
        testing::ExitedWithCode(101), "error logged with OVX_PANIC_ON_WARN: it broke");
}

TEST(PanicOnWarn, IgnoresInfosAndBelow) {
    lib_log::panic_on_warn::PanicOnWarn logger;
    EXPECT_TRUE(logger.enabled({Level::Warn, "x"}));
    EXPECT_FALSE(logger.enabled({Level::Info, "x"}));
    lib_utils::log::Record record;
    record.metadata = {Level::Info, "x"};
    logger.log(record);  // returns
    SUCCEED();
}
