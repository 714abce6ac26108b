/*
 * Converts a project's metadata to and from JSON, with its times as RFC 3339 text. A time is held
 * as whole UTC seconds, nanoseconds and the offset it was written with: the parser subtracts the
 * offset and the formatter adds it back, so the local time survives a round trip. The JSON
 * functions wrap these two and pass failures on through the read status or the writer.
 */
#include "lib_project/file/meta.hpp"

#include <cstdlib>

#include <fmt/core.h>

#include "lib_utils/build_info.hpp"
#include "lib_utils/json.hpp"

namespace lib_project::meta {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using lib_utils::fail;
using lib_utils::Result;
using namespace std::chrono;

namespace {

// One field list serves reading and writing, so a field added here takes part in both. The strings
// are the keys in stored files; changing one cuts the link to data already saved.
constexpr stored::Record kMeta{"Meta", [](auto& f, auto& m) {
    f("created_on", m.created_on);
    f("created_in", m.created_in);
    f("updated_on", m.updated_on);
    f("updated_in", m.updated_in);
    f("ui_state", m.ui_state);
}};

// Reads exactly `count` digits at `at` as a number; advances `at`.
bool digits(std::string_view text, std::size_t& at, std::size_t count, int& out) {
    // On failure neither `at` nor `out` has changed, because both are assigned only after the last
    // digit is accepted.
    if (at + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    at += count;
    out = value;
    return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

// Rounding down rather than towards zero keeps the remainder between 0 and 999'999'999, even for a
// clock before 1970.
DateTime DateTime::now_utc() {
    const auto now = time_point_cast<nanoseconds>(system_clock::now());
    const auto whole = floor<seconds>(now);
    return DateTime{whole, static_cast<std::uint32_t>((now - whole).count()), 0};
}

// For example, 2024-01-31T23:30:00.25+02:00 gives 21:30:00 UTC on that day, 250'000'000
// nanoseconds and an offset of 120.
Result<DateTime> parse_rfc3339(std::string_view text) {
    auto refuse = [&] { return fail("input is not an RFC 3339 date-time: \"{}\"", text); };
    std::size_t at = 0;
    int year_number = 0, month_number = 0, day_number = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, at, 4, year_number) || !expect(text, at, '-') || !digits(text, at, 2, month_number) ||
        !expect(text, at, '-') || !digits(text, at, 2, day_number)) {
        return refuse();
    }
    // A lower-case t or a space is accepted as separator too, though the formatter writes only T.
    if (at >= text.size() || (text[at] != 'T' && text[at] != 't' && text[at] != ' ')) return refuse();
    ++at;
    if (!digits(text, at, 2, hour) || !expect(text, at, ':') || !digits(text, at, 2, minute) ||
        !expect(text, at, ':') || !digits(text, at, 2, second)) {
        return refuse();
    }
    std::int64_t fraction = 0;  // nanoseconds
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::size_t count = 0;
        std::int64_t scale = 100'000'000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // The first digit counts 100'000'000, so .5 gives 500'000'000. Digits after the ninth
            // are consumed but dropped, which truncates rather than rounds.
            if (count < 9) fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++count;
            ++at;
        }
        if (count == 0) return refuse();
    }
    int offset = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        ++at;
        int offset_hours = 0, offset_minutes = 0;
        if (!digits(text, at, 2, offset_hours) || !expect(text, at, ':') || !digits(text, at, 2, offset_minutes) ||
            offset_hours > 23 || offset_minutes > 59) {
            return refuse();
        }
        offset = sign * (offset_hours * 60 + offset_minutes);
    } else {
        // An offset or Z is required, since without one the text would not name a definite
        // instant.
        return refuse();
    }
    if (at != text.size()) return refuse();
    const year_month_day date{year{year_number}, month{static_cast<unsigned>(month_number)},
                              day{static_cast<unsigned>(day_number)}};
    // The date must be checked before it is converted to days, which is where 30 February is
    // turned away. A leap second written as 60 is refused as well.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return refuse();
    const sys_seconds local = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    return DateTime{local - minutes(offset), static_cast<std::uint32_t>(fraction), offset};
}

Result<std::string> format_rfc3339(const DateTime& time) {
    // Only what the reader takes back: offsets within a day, fractions below a second.
    if (std::abs(time.offset_minutes) > 23 * 60 + 59 || time.nanosecond > 999'999'999) {
        return fail("the date-time can't be written as RFC 3339: offset {} minutes, {} nanoseconds",
                    time.offset_minutes, time.nanosecond);
    }
    const auto local = time.utc + minutes(time.offset_minutes);
    // Rounding down finds the midnight before the local time also for dates before 1970, so the
    // time of day is never negative.
    const auto midnight = floor<days>(local);
    const year_month_day date(midnight);
    const int year_number = static_cast<int>(date.year());
    // The limit applies to the local year: 9999-12-31T23:30 UTC with an offset of 60 minutes falls
    // in year 10000 and is refused.
    if (year_number < 0 || year_number > 9999) {
        return fail("the date-time can't be written as RFC 3339: its year {} lies outside 0 to 9999", year_number);
    }
    const hh_mm_ss<seconds> clock(local - midnight);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year_number,
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   clock.hours().count(), clock.minutes().count(), clock.seconds().count());
    // Trailing zeros are cut and the width shrinks with them, which keeps leading zeros: 5'000'000
    // becomes 5 at width 3, written .005. Zero must be skipped, as the loop would never end on it.
    if (std::uint32_t fraction = time.nanosecond; fraction != 0) {
        int width = 9;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --width;
        }
        text += fmt::format(".{:0{}}", fraction, width);
    }
    if (time.offset_minutes == 0) {
        text += 'Z';
    } else {
        // Hours and minutes are split from the absolute value so the sign appears once: -90 gives
        // -01:30.
        const int magnitude = std::abs(time.offset_minutes);
        text += fmt::format("{}{:02}:{:02}", time.offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    }
    return text;
}

Meta Meta::new_project() {
    return Meta{DateTime::now_utc(), lib_utils::build_info::version_hash_date(), std::nullopt, std::nullopt,
                std::nullopt};
}

json::ReadStatus from_json(const json::Value& v, DateTime& out) {
    if (!v.is_string()) return json::invalid_type(v, "an RFC 3339 date-time");
    auto time = parse_rfc3339(v.as_string());
    // The parser's own message is replaced by the reader's error for this value, and `out` keeps
    // its old content.
    if (!time) return json::invalid_value(v, "an RFC 3339 date-time");
    out = *time;
    return {};
}

void to_json(json::Writer& w, const DateTime& time) {
    auto text = format_rfc3339(time);
    if (!text) {
        // A time that can't be formatted marks the writer as failed, and no string is written for
        // it.
        w.fail(text.error().message);
        return;
    }
    w.string(*text);
}

json::ReadStatus from_json(const json::Value& v, NullableDateTime& out) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    // Reading into a local first leaves `out` as it was when the text is invalid; only an explicit
    // null clears it.
    DateTime time;
    if (auto s = from_json(v, time); !s) return s;
    out = time;
    return {};
}

void to_json(json::Writer& w, const NullableDateTime& time) {
    if (time) {
        to_json(w, *time);
    } else {
        w.null();
    }
}

json::ReadStatus from_json(const json::Value& v, Meta& out) { return json::read_record(v, kMeta, out); }
void to_json(json::Writer& w, const Meta& meta) { json::write_record(w, kMeta, meta); }

}  // namespace lib_project::meta
