#include "lib_log/panic_on_warn.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <expected>

#include "fresh_logging.hpp"
#include "lib_log/notice.hpp"
#include "lib_log/setup.hpp"
#include "lib_utils/channel.hpp"
#include "lib_utils/fatal.hpp"

namespace panic_on_warn_test {

using lib_utils::log::Level;

namespace {
constexpr std::string_view kLogTarget = "lib_log::tests";

void setup_with_panic() {
    ::unsetenv("OVX_LOG");
    ::setenv("OVX_PANIC_ON_WARN", "on", 1);
    lib_log::setup::setup_logging();
}

// Far longer than any of the waits below should take; only a fault waits this long.
constexpr auto kPatience = std::chrono::seconds(20);

}  // namespace

// Each background thread owns the sender of a channel and reports its steps over
// it; the sender goes when the thread ends, so a disconnected channel tells that the
// thread has ended, and what arrived before tells how far it got.
TEST(PanicOnWarn, WarningEndsOnlyTheBackgroundThread) {
    const lib_log::testing::FreshLogging fresh;
    setup_with_panic();
    auto [steps_tx, steps] = lib_utils::channel<int>();
    ASSERT_TRUE(lib_utils::spawn_detached([tx = std::move(steps_tx)] {
        tx.send(1);
        OVX_INFO("infos pass");
        tx.send(2);
        OVX_WARN("background trouble");
        tx.send(3);  // never reached
    }));
    EXPECT_EQ(steps.recv_timeout(kPatience), 1);
    EXPECT_EQ(steps.recv_timeout(kPatience), 2);
    EXPECT_EQ(steps.recv_timeout(kPatience), std::unexpected(lib_utils::TryRecvError::Disconnected));

    // The fan-out logger's lock was released as the thread unwound: another thread
    // gets through to its own error, and the main thread still logs.
    auto [later_tx, later] = lib_utils::channel<int>();
    ASSERT_TRUE(lib_utils::spawn_detached([tx = std::move(later_tx)] {
        tx.send(1);
        OVX_ERROR("second trouble");
        tx.send(2);  // never reached
    }));
    OVX_INFO("main thread still logs");
    EXPECT_EQ(later.recv_timeout(kPatience), 1);
    EXPECT_EQ(later.recv_timeout(kPatience), std::unexpected(lib_utils::TryRecvError::Disconnected));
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

}  // namespace panic_on_warn_test
