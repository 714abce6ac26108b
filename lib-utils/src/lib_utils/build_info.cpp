/*
 * Composes the version texts from the values recorded at build time and rewrites the recorded
 * build time as RFC 3339. The public functions without parameters each keep their result in a
 * function-local static, which the language initialises once even when threads race for the first
 * call. The build time runs through built_time_from, which calls parse_rfc2822 and then
 * format_rfc3339 and has a fallback for the failure of either.
 */
#include "lib_utils/build_info.hpp"

#include <array>
#include <locale>
#include <sstream>
#include <utility>

#include <date/date.h>
#include <fmt/core.h>

#include "lib_utils/build_data.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/text.hpp"


namespace lib_utils::build_info {
namespace {

using std::chrono::nanoseconds;
using std::chrono::sys_seconds;
using std::chrono::sys_time;

// A failure with no user value is logged as the result extensions do.
constexpr std::string_view kResultLogTarget = "lib_log::result_extensions";

// Replaces an obsolete zone name at the end with its numeric offset.
std::string with_numeric_zone(std::string_view text) {
    // The names are in lower case because the zone is lower-cased before it is compared with them.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kZones{{
        {"ut", "+0000"},
        {"gmt", "+0000"},
        {"z", "+0000"},
        {"est", "-0500"},
        {"edt", "-0400"},
        {"cst", "-0600"},
        {"cdt", "-0500"},
        {"mst", "-0700"},
        {"mdt", "-0600"},
        {"pst", "-0800"},
        {"pdt", "-0700"},
    }};
    // Only the word after the last blank counts as the zone, so "2 Mar 2026 09:05 GMT" becomes "2
    // Mar 2026 09:05 +0000". The formats below read the zone with %z, which takes an offset and no
    // name. Text without a blank or with an unknown last word passes through unchanged.
    const std::size_t blank = text.find_last_of(' ');
    if (blank == std::string_view::npos) return std::string(text);
    const std::string zone = lib_utils::text::ascii_lower(text.substr(blank + 1));
    for (const auto& [name, offset] : kZones) {
        if (zone == name) return fmt::format("{} {}", text.substr(0, blank), offset);
    }
    return std::string(text);
}

std::string package_version_now() {
    return package_version(build_data::kPackageVersion, build_data::kPreRelease);
}

}  // namespace

std::string package_version(std::string_view version, std::string_view pre_release) {
    // One leading hyphen is dropped because the format below adds its own: "-beta.1" and "beta.1"
    // both give "1.5.0-beta.1".
    if (pre_release.starts_with('-')) pre_release.remove_prefix(1);
    if (pre_release.empty()) return std::string(version);
    return fmt::format("{}-{}", version, pre_release);
}

bool is_beta_pre_release(std::string_view pre_release) {
    return lib_utils::text::ascii_lower(pre_release).find("beta") != std::string::npos;
}

Result<sys_seconds> parse_rfc2822(std::string_view text) {
    const std::string input = with_numeric_zone(lib_utils::text::trim_white_space(text));
    static constexpr std::array<const char*, 4> kFormats{
        "%a, %d %b %Y %H:%M:%S %z",
        "%d %b %Y %H:%M:%S %z",
        "%a, %d %b %Y %H:%M %z",
        "%d %b %Y %H:%M %z",
    };
    // Each format gets a fresh stream, since a failed attempt leaves the old one partly read and
    // in a failed state.
    for (const char* format : kFormats) {
        std::istringstream in(input);
        // Keeps the English day and month names readable whatever the global locale is.
        in.imbue(std::locale::classic());
        sys_seconds time;
        in >> date::parse(format, time);
        if (in.fail()) continue;
        // A match counts only when it used up the whole input, so trailing text makes the format
        // fail.
        if (in.peek() == std::char_traits<char>::eof()) return time;
    }
    return fail("input is not an RFC 2822 date-time: \"{}\"", text);
}

Result<std::string> format_rfc3339(sys_seconds time, nanoseconds subsecond) {
    using std::chrono::sys_days;
    constexpr sys_days kFirst{std::chrono::year{0} / 1 / 1};
    // The end is exclusive: the last second of year 9999 still passes, and the year below always
    // fits four digits.
    constexpr sys_days kEnd{std::chrono::year{10000} / 1 / 1};
    if (time < kFirst || time >= kEnd) return fail("the time can't be written as RFC 3339");
    // Rounding down rather than towards zero keeps the time of day from being negative before
    // 1970: -1 s falls on 1969-12-31 at 23:59:59.
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day ymd(day);
    const int year = static_cast<int>(ymd.year());
    const std::chrono::hh_mm_ss<std::chrono::seconds> clock(time - day);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year,
                                   static_cast<unsigned>(ymd.month()),
                                   static_cast<unsigned>(ymd.day()), clock.hours().count(),
                                   clock.minutes().count(), clock.seconds().count());
    const long long fraction = subsecond.count();
    if (fraction != 0) {
        // Picks the shortest of the three widths that loses nothing: 250,000,000 ns gives ".250",
        // 250,000 ns gives ".000250" and 1 ns gives ".000000001".
        if (fraction % 1'000'000 == 0) {
            text += fmt::format(".{:03}", fraction / 1'000'000);
        } else if (fraction % 1'000 == 0) {
            text += fmt::format(".{:06}", fraction / 1'000);
        } else {
            text += fmt::format(".{:09}", fraction);
        }
    }
    text += 'Z';
    return text;
}

std::string built_time_from(std::string_view recorded, sys_time<nanoseconds> now) {
    sys_time<nanoseconds> time = now;
    if (auto parsed = parse_rfc2822(recorded)) {
        time = *parsed;
    } else {
        OVX_LOG(lib_utils::log::Level::Error, kResultLogTarget, "{}:{} {}", __FILE__, __LINE__,
                parsed.error());
    }
    // Rounding down leaves a remainder from zero to just under one second, as format_rfc3339
    // expects, for times before 1970 too.
    const auto whole = std::chrono::floor<std::chrono::seconds>(time);
    auto written = format_rfc3339(whole, time - whole);
    return written ? std::move(*written) : std::string(recorded);
}

const std::string& version() {
    static const std::string value = fmt::format("v{}", package_version_now());
    return value;
}

const std::string& git_hash() {
    static const std::string value(build_data::kCommit);
    return value;
}

const std::string& built_time() {
    // The clock is read only during this first call, so a fallback to the current time stays the
    // same for the rest of the run.
    static const std::string value = built_time_from(
        build_data::kBuildTime,
        std::chrono::time_point_cast<nanoseconds>(std::chrono::system_clock::now()));
    return value;
}

const std::string& version_and_hash() {
    static const std::string value = fmt::format("ovx v{} ({})", package_version_now(), git_hash());
    return value;
}

const std::string& version_hash_date() {
    // Initialising this value also initialises those of git_hash and built_time; neither may call
    // back into this function.
    static const std::string value =
        fmt::format("ovx v{} ({}) built {}", package_version_now(), git_hash(), built_time());
    return value;
}

bool is_beta_version() {
    static const bool value = is_beta_pre_release(build_data::kPreRelease);
    return value;
}

}  // namespace lib_utils::build_info
