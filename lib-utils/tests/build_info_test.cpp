/*
 * Checks how a recorded build time is turned into UTC text and how the version texts are put
 * together. Parsing gives an instant or nothing, formatting gives text or nothing, and
 * `built_time_from` joins the two, using the `now` passed in when the text can't be parsed. The
 * build's own texts are checked for shape and for agreement with each other, since their values
 * change from build to build.
 */
#include "lib_utils/build_info.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "lib_utils/log.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace build_info_test {

using namespace lib_utils::build_info;
using namespace std::chrono;

namespace {

// Returns nanoseconds so that expected values compare directly with parsed ones and a test can add
// milliseconds without loss.
sys_time<nanoseconds> at(int y, unsigned m, unsigned d, int h, int min, int s) {
    return sys_days{year{y} / m / d} + hours{h} + minutes{min} + seconds{s};
}

}  // namespace

TEST(BuildInfo, ParsesRfc2822Forms) {
    struct Case {
        const char* text;
        sys_time<nanoseconds> expected;
    };
    // The zone offset is subtracted to reach UTC: 09:05 at +0200 is 07:05, and at -0130 it is
    // 10:35. EST is five hours behind, so 23:30 on 31 December becomes 04:30 in the next year. The
    // weekday, the seconds and a leading zero in the day may be left out.
    const Case cases[] = {
        {"Mon, 2 Mar 2026 09:05:00 +0000", at(2026, 3, 2, 9, 5, 0)},
        {"Mon, 02 Mar 2026 09:05:00 +0200", at(2026, 3, 2, 7, 5, 0)},
        {"2 Mar 2026 09:05:00 -0130", at(2026, 3, 2, 10, 35, 0)},
        {"Mon, 2 Mar 2026 09:05 GMT", at(2026, 3, 2, 9, 5, 0)},
        {" Thu, 31 Dec 2026 23:30:00 EST ", at(2027, 1, 1, 4, 30, 0)},
    };
    for (const Case& c : cases) {
        auto parsed = parse_rfc2822(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
    // 2 March 2026 is a Monday, so the text saying Tue is refused although its date is valid; text
    // after the zone is refused too.
    for (const char* bad : {"", "2026-03-02T09:05:00Z", "Mon, 2 Mar 2026 09:05:00 +0000 extra",
                            "Tue, 2 Mar 2026 09:05:00 +0000", "Mon, 32 Mar 2026 09:05:00 +0000"}) {
        EXPECT_FALSE(parse_rfc2822(bad).has_value()) << bad;
    }
}

TEST(BuildInfo, WritesRfc3339WithFractionsOnlyWhenNeeded) {
    const sys_seconds time = sys_days{year{2026} / 3 / 2} + hours{9} + minutes{5};
    // The fraction has three, six or nine digits, the shortest that holds the value: 5
    // microseconds need six, 7 nanoseconds need nine.
    EXPECT_EQ(format_rfc3339(time), "2026-03-02T09:05:00Z");
    EXPECT_EQ(format_rfc3339(time, milliseconds{250}), "2026-03-02T09:05:00.250Z");
    EXPECT_EQ(format_rfc3339(time, microseconds{5}), "2026-03-02T09:05:00.000005Z");
    EXPECT_EQ(format_rfc3339(time, nanoseconds{7}), "2026-03-02T09:05:00.000000007Z");
    // The year must fit four digits, so 0000 and 9999 are the outermost years, and one second
    // beyond either end gives no text.
    EXPECT_EQ(format_rfc3339(sys_days{year{0} / 1 / 1}), "0000-01-01T00:00:00Z");
    EXPECT_EQ(format_rfc3339(sys_days{year{10000} / 1 / 1} - seconds{1}), "9999-12-31T23:59:59Z");
    EXPECT_FALSE(format_rfc3339(sys_days{year{10000} / 1 / 1}).has_value());
    EXPECT_FALSE(format_rfc3339(sys_days{year{0} / 1 / 1} - seconds{1}).has_value());
}

TEST(BuildInfo, BuiltTimeFromRecordedText) {
    const auto now = at(2030, 1, 2, 3, 4, 5);
    EXPECT_EQ(built_time_from("Mon, 2 Mar 2026 09:05:00 +0000", now), "2026-03-02T09:05:00Z");
    EXPECT_EQ(built_time_from("Mon, 2 Mar 2026 09:05:00 +0200", now), "2026-03-02T07:05:00Z");
}

TEST(BuildInfo, UnparsableBuildTimeIsLoggedAndReplacedByNow) {
    // The logger has to be in place before the call, or the error line would not be captured.
    auto& capture = lib_utils::test_help::CaptureLogger::install();
    lib_utils::log::set_max_level(lib_utils::log::LevelFilter::Info);
    EXPECT_EQ(built_time_from("yesterday", at(2030, 1, 2, 3, 4, 5) + milliseconds{500}),
              "2030-01-02T03:04:05.500Z");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    // Only the two ends of the line are compared, so the position after the file name may change
    // freely.
    EXPECT_TRUE(lines[0].starts_with("ERROR|lib_log::result_extensions|lib-utils/src/lib_utils/build_info.cpp:"));
    EXPECT_TRUE(lines[0].ends_with(" input is not an RFC 2822 date-time: \"yesterday\""));
}

TEST(BuildInfo, VersionTextsAndBeta) {
    EXPECT_EQ(package_version("1.5.0", ""), "1.5.0");
    EXPECT_EQ(package_version("1.5.0", "beta.1"), "1.5.0-beta.1");
    // A suffix that already starts with a hyphen doesn't get a second one.
    EXPECT_EQ(package_version("1.5.0", "-rc.2"), "1.5.0-rc.2");
    EXPECT_FALSE(is_beta_pre_release(""));
    EXPECT_TRUE(is_beta_pre_release("Beta.1"));
    EXPECT_TRUE(is_beta_pre_release("rc-beta"));
    EXPECT_FALSE(is_beta_pre_release("rc.1"));

    // The values of this build.
    EXPECT_TRUE(version().starts_with("v"));
    EXPECT_EQ(git_hash().size(), 7u);
    EXPECT_EQ(version_and_hash(), fmt::format("ovx {} ({})", version(), git_hash()));
    EXPECT_EQ(version_hash_date(), fmt::format("{} built {}", version_and_hash(), built_time()));
    EXPECT_TRUE(built_time().ends_with("Z"));
}

TEST(BuildInfo, ComputedOnceForAllThreads) {
    std::vector<const std::string*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot of a vector that is never resized, so no lock is
    // needed; the joins come before the slots are read.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &version_hash_date(); });
    }
    for (auto& t : threads) t.join();
    // Comparing addresses rather than texts shows that all threads got the same string object.
    EXPECT_EQ(std::set<const std::string*>(seen.begin(), seen.end()).size(), 1u);
}

}  // namespace build_info_test
