// The project metadata: RFC 3339 date-times with their offsets, and the record's JSON form.

#include "lib_project/file/meta.hpp"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "lib_utils/json.hpp"

namespace file_meta_test {

namespace json = lib_utils::json;
using lib_project::meta::DateTime;
using lib_project::meta::Meta;
using namespace std::chrono;

TEST(FileMeta, DateTimesKeepTheirOffsetAndTheirDigits) {
    struct Case {
        const char* read;
        // Set only where the text written differs from the text read.
        const char* written;  // nullptr: the same text
    };
    // The rewritten forms show the normal form: capital T and Z, no trailing zeros in the fraction
    // (.500 becomes .5), Z for a zero offset, and at most nine fraction digits, the tenth being
    // dropped. The last case is an instant in the year before 0 in UTC (23:00 on 31 December), yet
    // it is written because its local year is 0.
    const Case cases[] = {
        {"2024-03-01T08:30:00Z", nullptr},
        {"2024-03-01T08:30:00+02:00", nullptr},
        {"2024-03-01T08:30:00-09:30", nullptr},
        {"2024-03-01T08:30:00.25Z", nullptr},
        {"2024-03-01T08:30:00.123456789+01:00", nullptr},
        {"2024-03-01T08:30:00.000000001Z", nullptr},
        {"2024-03-01t08:30:00.500z", "2024-03-01T08:30:00.5Z"},
        {"2024-03-01 08:30:00-00:00", "2024-03-01T08:30:00Z"},
        {"2024-03-01T08:30:00.1234567891Z", "2024-03-01T08:30:00.123456789Z"},
        {"2024-02-29T23:59:59+14:00", nullptr},
        {"0000-01-01T00:00:00+01:00", nullptr},
    };
    for (const Case& c : cases) {
        auto time = lib_project::meta::parse_rfc3339(c.read);
        ASSERT_TRUE(time) << c.read << ": " << time.error().message;
        EXPECT_EQ(*lib_project::meta::format_rfc3339(*time), c.written ? c.written : c.read);
    }
    // The instant and the offset are kept apart: +02:00 at 08:30 is 06:30 UTC.
    const auto two_hours_ahead = *lib_project::meta::parse_rfc3339("2024-03-01T08:30:00+02:00");
    EXPECT_EQ(two_hours_ahead.offset_minutes, 120);
    EXPECT_EQ(two_hours_ahead.utc, sys_days(year{2024} / 3 / 1) + hours(6) + minutes(30));

    // In order: no offset, a day February lacks even in a leap year, hour 24, second 60, a point
    // without digits, a one-digit month, a one-digit offset hour, an offset of a whole day, text
    // after the end, a date alone, and empty text.
    for (const char* refused : {"2024-03-01T08:30:00", "2024-02-30T08:30:00Z", "2024-03-01T24:00:00Z",
                                "2024-03-01T08:30:60Z", "2024-03-01T08:30:00.Z", "2024-3-01T08:30:00Z",
                                "2024-03-01T08:30:00+2:00", "2024-03-01T08:30:00+24:00", "2024-03-01T08:30:00Zx",
                                "2024-03-01", ""}) {
        EXPECT_FALSE(lib_project::meta::parse_rfc3339(refused)) << refused;
    }
    // A local year past 9999 cannot be written.
    const DateTime far{sys_days(year{9999} / 12 / 31) + hours(23), 0, 120};
    // 23:00 UTC on 31 December 9999 plus 120 minutes is 01:00 on 1 January 10000 local time, so
    // the local year decides although the UTC year still fits.
    EXPECT_EQ(lib_project::meta::format_rfc3339(far).error().message,
              "the date-time can't be written as RFC 3339: its year 10000 lies outside 0 to 9999");
    // Nor an offset or a fraction the reader would not take back.
    EXPECT_FALSE(lib_project::meta::format_rfc3339(DateTime{sys_days(year{2024} / 1 / 1), 0, 24 * 60}));
    // The fraction counts nanoseconds below one second, so 1'000'000'000 is already one too many.
    EXPECT_FALSE(lib_project::meta::format_rfc3339(DateTime{sys_days(year{2024} / 1 / 1), 1'000'000'000, 0}));
}

TEST(FileMeta, StoredForm) {
    const std::string never_saved =
        R"({"created_on":"2024-03-01T08:30:00+02:00","created_in":"ovx v1.2.0 (abc1234) built X",)"
        R"("updated_on":null,"updated_in":null,"ui_state":null})";
    const auto meta = json::from_text<Meta>(never_saved);
    ASSERT_TRUE(meta) << meta.error().text();
    EXPECT_FALSE(meta->updated_on);
    // Members that are none are written as null, not left out, so the text comes back byte for
    // byte.
    EXPECT_EQ(*json::to_text(*meta), never_saved);

    const std::string saved =
        R"({"created_on":"2024-03-01T08:30:00Z","created_in":"a","updated_on":"2024-05-02T10:00:00.25Z",)"
        R"("updated_in":"b","ui_state":"{\"root\":[1,\"x\"]}"})";
    const auto read = json::from_text<Meta>(saved);
    ASSERT_TRUE(read);
    // The layout is a string inside the JSON: reading removes one level of escaping, and its
    // content is kept as text, not parsed into the record.
    EXPECT_EQ(read->ui_state, R"({"root":[1,"x"]})");
    EXPECT_EQ(*json::to_text(*read), saved);
    // Other orders, unknown members (dropped on writing) and the array of all five.
    EXPECT_EQ(*json::to_text(*json::from_text<Meta>(
                  R"({"ui_state":"{\"root\":[1,\"x\"]}","extra":{"a":1},"updated_in":"b",)"
                  R"("updated_on":"2024-05-02T10:00:00.25Z","created_in":"a","created_on":"2024-03-01T08:30:00Z"})")),
              saved);
    // In the array form the position names the member, in the order the object is written:
    // created_on, created_in, updated_on, updated_in, ui_state.
    EXPECT_EQ(*json::from_text<Meta>(R"(["2024-03-01T08:30:00Z","a","2024-05-02T10:00:00.25Z","b",)"
                                     R"("{\"root\":[1,\"x\"]}"])"),
              *read);
    // Without "updated_in" and "ui_state": both none.
    const auto short_form =
        json::from_text<Meta>(R"({"created_on":"2024-03-01T08:30:00Z","created_in":"a","updated_on":null})");
    // These two may be absent, but updated_on may not: it has to be present even when it is null,
    // as the first refused case below shows.
    ASSERT_TRUE(short_form);
    EXPECT_FALSE(short_form->updated_in);
    EXPECT_FALSE(short_form->ui_state);

    struct Case {
        const char* text;
        const char* error;
    };
    // A repeated member is refused even when both values are null, and an array needs all five
    // elements although the object form may omit its last two members.
    const Case refused[] = {
        {R"({"created_on":"2024-03-01T08:30:00Z","created_in":"a"})", "missing field `updated_on`"},
        {R"({"created_in":"a","updated_on":null})", "missing field `created_on`"},
        {R"({"created_on":"2024-03-01T08:30:00Z","updated_on":null})", "missing field `created_in`"},
        {R"({"created_on":"yesterday","created_in":"a","updated_on":null})",
         "invalid value: string \"yesterday\", expected an RFC 3339 date-time"},
        {R"({"created_on":5,"created_in":"a","updated_on":null})",
         "invalid type: integer `5`, expected an RFC 3339 date-time"},
        {R"({"created_on":"2024-03-01T08:30:00Z","created_in":"a","updated_on":null,"ui_state":null,"ui_state":null})",
         "duplicate field `ui_state`"},
        {R"(["2024-03-01T08:30:00Z","a",null,null])", "invalid length 4, expected struct Meta with 5 elements"},
    };
    for (const Case& c : refused) {
        auto r = json::from_text<Meta>(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().message, c.error) << c.text;
    }
}

TEST(FileMeta, ANewProjectIsCreatedNowByThisBuild) {
    const auto before = system_clock::now();
    const Meta meta = Meta::new_project();
    // The utc field holds whole seconds, with the fraction kept apart. With a start at 10:00:00.7
    // a record made at once holds 10:00:00, which would look earlier if the start were not rounded
    // down too.
    EXPECT_GE(meta.created_on.utc, floor<seconds>(before));
    EXPECT_EQ(meta.created_on.offset_minutes, 0);
    EXPECT_TRUE(meta.created_in.starts_with("ovx v"));
    // A new project has no save behind it and no layout yet, so all three must be none; one that
    // is set fails the check.
    EXPECT_FALSE(meta.updated_on || meta.updated_in || meta.ui_state);
}

}  // namespace file_meta_test
