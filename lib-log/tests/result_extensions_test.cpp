/*
 * Checks how the logging helpers treat failed results: the caller gets an empty optional, or false
 * for a status, and the error goes to the log. Each case installs a capturing logger at a chosen
 * maximum level, passes results through a helper, then compares the return value with the captured
 * records. The cases for the once-only trace also rely on the helper's memory of texts it has met,
 * which outlasts a single call.
 */
#include "lib_log/result_extensions.hpp"

#include <gtest/gtest.h>

#include "capture.hpp"
#include "fresh_logging.hpp"
#include "lib_utils/error.hpp"

namespace result_extensions_test {

using lib_utils::log::Level;
using lib_utils::log::LevelFilter;

namespace {

// A capture installed as the facade's logger with a maximum level for one test; logging
// is put back as it was before the capture goes.
struct InstalledCapture {
    explicit InstalledCapture(LevelFilter max) {
        EXPECT_TRUE(lib_utils::log::set_logger(capture).has_value());
        lib_utils::log::set_max_level(max);
    }
    lib_log::testing::CaptureLogger capture;
    // Members are destroyed in reverse order, so this must stay below `capture`; both are built
    // before the constructor body installs the capture.
    const lib_log::testing::FreshLogging fresh;
};

lib_utils::Result<int> failing(int n) { return lib_utils::fail("destination {} not found", n); }
}  // namespace

TEST(ResultExtensions, OkOrLogErrorLogsTheCallersPlace) {
    const InstalledCapture installed(LevelFilter::Info);
    const auto& capture = installed.capture;
    EXPECT_EQ(lib_log::ok_or_log_error(lib_utils::Result<int>(4)), 4);
    EXPECT_TRUE(capture.records().empty());

    // The helper records where it was called, so the call has to stay on the very next line for
    // this number to match.
    const std::uint32_t line = __LINE__ + 1;
    EXPECT_EQ(lib_log::ok_or_log_error(failing(7)), std::nullopt);
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, Level::Error);
    EXPECT_EQ(records[0].target, "lib_log::result_extensions");
    EXPECT_EQ(records[0].module_path, "lib_log::result_extensions");
    EXPECT_EQ(records[0].file, "lib-log/tests/result_extensions_test.cpp");
    EXPECT_EQ(records[0].line, line);
    EXPECT_EQ(records[0].message,
              fmt::format("lib-log/tests/result_extensions_test.cpp:{} destination 7 not found",
                          line));

    EXPECT_FALSE(lib_log::ok_or_log_error(lib_utils::Status(lib_utils::fail("no"))));
    EXPECT_TRUE(lib_log::ok_or_log_error(lib_utils::ok()));
    // One record from `failing(7)` and one from the failed status; the two successes add none.
    EXPECT_EQ(capture.records().size(), 2u);
}

TEST(ResultExtensions, OkOrLogErrorRespectsTheMaximumLevel) {
    const InstalledCapture installed(LevelFilter::Off);
    const auto& capture = installed.capture;
    EXPECT_EQ(lib_log::ok_or_log_error(failing(1)), std::nullopt);
    EXPECT_TRUE(capture.records().empty());
}

TEST(ResultExtensions, TraceOnceLogsEachTextOnce) {
    const InstalledCapture installed(LevelFilter::Trace);
    const auto& capture = installed.capture;
    for (int i = 0; i < 3; ++i) {
        // Arguments run 1, 1, 2: three failures but two distinct texts, hence two records.
        EXPECT_EQ(lib_log::ok_or_log_trace_once(failing(i < 2 ? 1 : 2)), std::nullopt);
    }
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, Level::Trace);
    EXPECT_TRUE(records[0].message.ends_with(" destination 1 not found"));
    EXPECT_TRUE(records[1].message.ends_with(" destination 2 not found"));
}

TEST(ResultExtensions, TraceOnceRemembersTextsWhileTraceIsOff) {
    const InstalledCapture installed(LevelFilter::Info);
    const auto& capture = installed.capture;
    // One call site serves both attempts, so the place in the message is the same too.
    auto attempt = [] { return lib_log::ok_or_log_trace_once(failing(3)); };
    EXPECT_EQ(attempt(), std::nullopt);
    lib_utils::log::set_max_level(LevelFilter::Trace);
    EXPECT_EQ(attempt(), std::nullopt);  // the same text: already seen
    EXPECT_TRUE(capture.records().empty());
    EXPECT_EQ(lib_log::result_extensions::SEEN_MESSAGES().texts.size(), 1u);
}

}  // namespace result_extensions_test
