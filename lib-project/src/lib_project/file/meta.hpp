#pragma once
// The project metadata (`Meta`): when and by which build the project was created and
// last saved, and the stored layout of the project window's panes.
//
// Stored form (JSON, the payload's "meta"), keys in this order, all five always written:
//   "created_on"  date-time (RFC 3339 text), required
//   "created_in"  text, required
//   "updated_on"  date-time or null; the key itself is required
//   "updated_in"  text or null (missing: none)
//   "ui_state"    text or null (missing: none): the pane layout as JSON text, kept opaque
// Unknown keys are skipped (and gone after the next save); a key given twice fails; the
// array of the five values (all five positions) is read too.
//
// Date-times keep the offset they were read with and are written in it: a zero offset
// as "Z", any other as "+HH:MM" or "-HH:MM"; fractions of a second only when not zero,
// with up to nine digits and no trailing zeros. Reading takes "YYYY-MM-DDTHH:MM:SS",
// an optional fraction (digits past the ninth are dropped) and "Z" or "±HH:MM" ("t",
// "z" and a space for "T" too); a date-time whose local year lies outside 0 to 9999
// cannot be written, and writing the project fails.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib_utils/error.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_project::meta {

// An instant (whole seconds since the epoch and the nanoseconds after them, so years 0 to
// 9999 and beyond fit) with the UTC offset it is shown in.
struct DateTime {
    std::chrono::sys_seconds utc;
    std::uint32_t nanosecond = 0;     // 0 to 999,999,999
    std::int32_t offset_minutes = 0;  // local time = utc + offset

    // The current time in UTC.
    static DateTime now_utc();

    bool operator==(const DateTime&) const = default;
};

[[nodiscard]] lib_utils::Result<DateTime> parse_rfc3339(std::string_view text);
// Fails for a local year outside 0 to 9999.
[[nodiscard]] lib_utils::Result<std::string> format_rfc3339(const DateTime& time);

// A date-time whose key must be present, holding null when there is none.
struct NullableDateTime : std::optional<DateTime> {
    using std::optional<DateTime>::optional;

    friend bool operator==(const NullableDateTime& a, const NullableDateTime& b) {
        return static_cast<const std::optional<DateTime>&>(a) == static_cast<const std::optional<DateTime>&>(b);
    }
};

struct Meta {
    DateTime created_on;
    std::string created_in;
    NullableDateTime updated_on;
    std::optional<std::string> updated_in;
    std::optional<std::string> ui_state;

    // A new project's metadata: created now (UTC) by this build
    // (`lib_utils::build_info::version_hash_date`), never saved, no layout.
    static Meta new_project();

    bool operator==(const Meta&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DateTime& out);
void to_json(lib_utils::json::Writer& w, const DateTime& time);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, NullableDateTime& out);
void to_json(lib_utils::json::Writer& w, const NullableDateTime& time);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, Meta& out);
void to_json(lib_utils::json::Writer& w, const Meta& meta);

}  // namespace lib_project::meta
