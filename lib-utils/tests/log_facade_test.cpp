/*
 * Follows a log record from the level check to the logger that receives it. The dispatch tests
 * each point the binary's forwarding logger at a static logger of their own before they log, then
 * look at what that logger kept.
 */
#include "lib_utils/log.hpp"

#include <gtest/gtest.h>

#include "lib_utils/testing/capture_logger.hpp"

namespace log_facade_test {

using namespace lib_utils::log;

TEST(LogFacade, LevelOrderAndNames) {
    EXPECT_TRUE(at_or_below(Level::Error, LevelFilter::Error));
    EXPECT_TRUE(at_or_below(Level::Warn, LevelFilter::Info));
    EXPECT_FALSE(at_or_below(Level::Debug, LevelFilter::Info));
    EXPECT_FALSE(at_or_below(Level::Error, LevelFilter::Off));
    EXPECT_EQ(level_name(Level::Warn), "WARN");
    EXPECT_EQ(parse_level_filter("DeBuG"), LevelFilter::Debug);
    EXPECT_EQ(parse_level_filter("verbose"), std::nullopt);
}

namespace {
struct Capture final : Logger {
    std::vector<std::string> lines;
    bool enabled(const Metadata&) const override { return true; }
    void log(const Record& r) override {
        lines.push_back(std::string(r.target()) + "|" + std::string(r.message));
    }
    void flush() override {}
};
}  // namespace

TEST(LogFacade, RecordsBelowTheMaximumAreDroppedBeforeFormatting) {
    // The process keeps the first logger installed: every later install is refused.
    // Records reach this test's logger through the binary's one forwarding logger.
    static Capture capture;
    lib_utils::test_help::ForwardingLogger::route_to(capture);
    EXPECT_FALSE(set_logger(capture).has_value());
    set_max_level(LevelFilter::Info);
    constexpr std::string_view kLogTarget = "lib_utils::tests";
    int formatted = 0;
    auto count = [&] { return ++formatted; };
    // count() runs only if the macro evaluates its arguments. Debug lies beyond the Info maximum,
    // so the counter is still 0 when the next line runs, and "shown 1" proves it.
    OVX_DEBUG("hidden {}", count());
    OVX_INFO("shown {}", count());
    EXPECT_EQ(formatted, 1);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "lib_utils::tests|shown 1");
}

TEST(LogFacade, DispatchWithoutSourceFile) {
    struct Located final : Logger {
        // Both flags start true, so the checks also fail if the record never arrives.
        bool has_file = true;
        bool has_line = true;
        bool enabled(const Metadata&) const override { return true; }
        void log(const Record& r) override {
            has_file = r.file.has_value();
            has_line = r.line.has_value();
        }
        void flush() override {}
    };
    // Static because the route is not undone when the test ends, so a later record may still reach
    // this object.
    static Located located;
    lib_utils::test_help::ForwardingLogger::route_to(located);
    dispatch(Level::Warn, "glib", nullptr, 0, "from C code");
    EXPECT_FALSE(located.has_file);
    EXPECT_FALSE(located.has_line);
}

}  // namespace log_facade_test
