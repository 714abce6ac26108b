/*
 * Checks that a notice survives the trip through a log record: `emit_one` writes it to a capturing
 * logger, and `read_back` rebuilds it from the captured pairs with `Notice::from_record`. The
 * tests fix the keys, their order and the readable message, then compare the rebuilt notice with
 * the one sent. Hand-made records show what the reader skips, and the last two tests cover number
 * texts in both directions. One test replaces the facade's global logger and therefore holds a
 * `FreshLogging`.
 */
#include "lib_log/notice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "capture.hpp"
#include "fresh_logging.hpp"
#include "lib_utils/error.hpp"

namespace notice_test {

using lib_log::Notice;
using lib_log::notice::number_text;
using lib_log::notice::parse_number_text;
using lib_log::testing::BorrowedRecord;
using lib_log::testing::CaptureLogger;
using lib_utils::log::Level;

namespace {

// Sends the notice to a local logger, so the global logger takes no part. If nothing was captured,
// the count check reports it and `at(0)` throws instead of reading past the end.
lib_log::testing::CapturedRecord emit_one(const Notice& notice, Level level = Level::Info) {
    CaptureLogger capture;
    notice.emit_to(capture, level, std::source_location::current());
    auto records = capture.records();
    EXPECT_EQ(records.size(), 1u);
    return records.at(0);
}

std::optional<Notice> read_back(const lib_log::testing::CapturedRecord& captured) {
    BorrowedRecord borrowed(captured);
    return Notice::from_record(borrowed.record);
}

}  // namespace

TEST(Notice, BareNoticeRecordForm) {
    const Notice notice("notice-project-loaded");
    const auto record = emit_one(notice, Level::Warn);
    EXPECT_EQ(record.level, Level::Warn);
    EXPECT_EQ(record.target, "ovx.notice");
    EXPECT_EQ(record.module_path, std::nullopt);
    EXPECT_EQ(record.message, "notice-project-loaded []");
    // The place is that of the `emit_to` call inside `emit_one`, not that of this test.
    EXPECT_EQ(record.file, "lib-log/tests/notice_test.cpp");
    // Parts that were not set write no pairs, so the id stands alone here, whereas the message
    // still shows an empty argument list.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"ovx.notice.message", "notice-project-loaded"}};
    EXPECT_EQ(record.key_values, expected);
    EXPECT_EQ(read_back(record), notice);
}

TEST(Notice, FullRecordFormAndRoundTrip) {
    // Arguments of the same name pile up in order, so both `file` entries are written. A second
    // diagnostic replaces the first, so `first` appears nowhere in the record.
    const Notice notice =
        Notice("notice-import-failed")
            .with_argument("file", std::filesystem::path("/tmp/a \"b\".csv"))
            .with_argument("file", std::string_view("tab\there"))
            .with_message_argument("kind", "destination-kind-group")
            .with_number_argument("count", 1.5)
            .with_number_argument("big", 1e21)
            .with_diagnostic(lib_utils::Error("first"))
            .with_diagnostic(lib_utils::Error("Can't read the file \"x\""));
    const auto record = emit_one(notice);
    // The message shows the text arguments and the diagnostic, but neither the reference nor the
    // numbers. Arguments are quoted and escaped, the tab becoming `\t`, while the diagnostic
    // follows the colon as it is.
    EXPECT_EQ(record.message,
              R"(notice-import-failed [("file", "/tmp/a \"b\".csv"), ("file", "tab\there")]: )"
              R"(Can't read the file "x")");
    // The pairs carry the raw text, so reading a notice back needs no unescaping. Keys may repeat,
    // which rules out collecting the pairs in a map with unique keys.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"ovx.notice.message", "notice-import-failed"},
        {"ovx.notice.argument.file", "/tmp/a \"b\".csv"},
        {"ovx.notice.argument.file", "tab\there"},
        {"ovx.notice.reference.kind", "destination-kind-group"},
        {"ovx.notice.number.count", "1.5"},
        {"ovx.notice.number.big", "1000000000000000000000"},
        {"ovx.notice.diagnostic", "Can't read the file \"x\""},
    };
    EXPECT_EQ(record.key_values, expected);
    EXPECT_EQ(read_back(record), notice);
}

TEST(Notice, PathArgumentsGiveTheirDisplayText) {
    const Notice notice = Notice("notice-project-loaded")
                              .with_argument("name", std::filesystem::path("/home/ana/Plan B.ovx"))
                              .with_argument("old", std::filesystem::path("/srv/caf\xe9.ovx"));
    // The whole path is kept, not just the file name. The lone byte E9 is not valid UTF-8 and
    // becomes one replacement character (EF BF BD), so the original path cannot be recovered from
    // the argument.
    const std::vector<std::pair<std::string, std::string>> arguments{
        {"name", "/home/ana/Plan B.ovx"}, {"old", "/srv/caf\xef\xbf\xbd.ovx"}};
    EXPECT_EQ(notice.arguments, arguments);
}

TEST(Notice, EmitGoesToTheGlobalLoggerWithTheCallersPlace) {
    CaptureLogger capture;
    const lib_log::testing::FreshLogging fresh;  // put back before the capture goes
    ASSERT_TRUE(lib_utils::log::set_logger(capture).has_value());
    // No maximum level is consulted: the facade is still at "off".
    const std::uint32_t line = __LINE__ + 1;
    Notice("notice-change-reverted").with_number_argument("n", 2).emit(Level::Trace);
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, Level::Trace);
    // The expected line comes from `__LINE__ + 1`, so nothing may be put between that declaration
    // and the `emit` call.
    EXPECT_EQ(records[0].line, line);
    EXPECT_EQ(records[0].file, "lib-log/tests/notice_test.cpp");
}

TEST(Notice, ReaderSkipsWhatItDoesNotKnow) {
    lib_log::testing::CapturedRecord record;
    // The target plays no part in reading: the id pair is what makes a record a notice.
    record.target = "lib_anything";
    // A later id or diagnostic replaces an earlier one. The number `twelve` does not parse and is
    // dropped without spoiling the rest, `-2.5E+3` gives -2500, and an argument whose key ends at
    // the dot is kept under an empty name.
    record.key_values = {
        {"ovx.notice.number.bad", "twelve"},  {"ovx.notice.argument.", "unnamed"},
        {"other.key", "x"},                   {"ovx.notice.message", "first-id"},
        {"ovx.notice.number.e", "-2.5E+3"},   {"ovx.notice.message", "notice-second"},
        {"ovx.notice.diagnostic", "d1"},      {"ovx.notice.diagnostic", "d2"},
    };
    const auto notice = read_back(record);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->message_id, "notice-second");
    const std::vector<std::pair<std::string, std::string>> arguments{{"", "unnamed"}};
    EXPECT_EQ(notice->arguments, arguments);
    const std::vector<std::pair<std::string, double>> numbers{{"e", -2500.0}};
    EXPECT_EQ(notice->number_arguments, numbers);
    EXPECT_EQ(notice->diagnostic, "d2");

    // An argument cannot make up for a missing id, and an empty id counts as missing.
    record.key_values = {{"ovx.notice.message", ""}, {"ovx.notice.argument.a", "b"}};
    EXPECT_EQ(read_back(record), std::nullopt);
    record.key_values = {};
    EXPECT_EQ(read_back(record), std::nullopt);
    // An empty id is still written, but reads back as no notice.
    EXPECT_EQ(emit_one(Notice("")).message, " []");
}

TEST(NoticeNumbers, ShortestTextWithoutExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // Zero keeps its sign, while NaN is written without one. Small and large values are spelled
    // out in full: 1e-7 gets six zeros after the point, and 1e21 has 22 digits.
    const Case cases[] = {
        {3.0, "3"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-0.0, "-0"},
        {1e21, "1000000000000000000000"},
        {1e23, "100000000000000000000000"},  // the shortest digits, not the exact 99999999999999991611392
        {1e-7, "0.0000001"},
        {-123456.789, "-123456.789"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(number_text(c.value), c.text);

    // Every written text reads back bit for bit.
    const double values[] = {0.1,  -0.0, 5e-324, 1.7976931348623157e308, 1e21, 1e23, 1.0 / 3.0,
                             1e-7, 2.5,  -1e300};
    // The values include both ends of the range: 5e-324 is the smallest positive double and
    // 1.7976931348623157e308 the largest finite one.
    for (double value : values) {
        const auto read = parse_number_text(number_text(value));
        ASSERT_TRUE(read.has_value()) << number_text(value);
        // `==` takes -0.0 and 0.0 as equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(*read), std::signbit(value));
        EXPECT_EQ(*read, value);
    }
    // NaN is not equal even to itself and would fail the comparison in the loop.
    EXPECT_TRUE(std::isnan(*parse_number_text("NaN")));
}

TEST(NoticeNumbers, ReaderAcceptsSignsAndExponents) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // The reader takes more forms than `number_text` writes. Values out of range are no error:
    // 1e400 becomes infinity and 1e-400 zero. The text must be a number from its first character
    // to its last, and forms that `strtod` would take, such as a leading blank, `0x10` or
    // `nan(1)`, are refused.
    const Case cases[] = {
        {"+1.5", 1.5},
        {"1e3", 1000.0},
        {"-2.5E-1", -0.25},
        {".5", 0.5},
        {"inf", std::numeric_limits<double>::infinity()},
        {"-inf", -std::numeric_limits<double>::infinity()},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()},
        {"1e-400", 0.0},
        {"", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5x", std::nullopt},
        {" 1", std::nullopt},
        {"0x10", std::nullopt},
        {"nan(1)", std::nullopt},
        {"twelve", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_number_text(c.text), c.value) << c.text;
}

}  // namespace notice_test
