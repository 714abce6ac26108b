#pragma once
// Build information: the version, commit and build time recorded when the
// program was built, and the texts composed from them (the about window shows
// them, every saved project records `version_hash_date()`).
//
// Each value is computed once, on first use, and shared afterwards; the
// functions may be called from any thread and never fail.

#include <chrono>
#include <string>
#include <string_view>

#include "lib_utils/error.hpp"

namespace lib_utils::build_info {

// "v1.5.0" (with "-<pre-release>" for a pre-release).
const std::string& version();
// The first 7 hexadecimal digits of the commit.
const std::string& git_hash();
// The build time in UTC as RFC 3339, e.g. "2026-03-02T09:05:00Z".
const std::string& built_time();
// "ovx v1.5.0 (1a2b3c4)".
const std::string& version_and_hash();
// "ovx v1.5.0 (1a2b3c4) built 2026-03-02T09:05:00Z".
const std::string& version_hash_date();
// Whether the pre-release part of the version, lower-cased, contains "beta".
bool is_beta_version();

// The parts above, for given inputs.

// "1.5.0", or "1.5.0-beta.1" when there is a pre-release part.
std::string package_version(std::string_view version, std::string_view pre_release);
bool is_beta_pre_release(std::string_view pre_release);
// Parses an RFC 2822 date-time ("Mon, 2 Mar 2026 09:05:00 +0000"; the day of the
// week and the seconds are optional; obsolete zone names such as GMT are read).
Result<std::chrono::sys_seconds> parse_rfc2822(std::string_view text);
// RFC 3339 in UTC with "Z"; fractional seconds (`subsecond`, below one second)
// only when not zero, with 3, 6 or 9 digits. Fails for years outside 0000 to 9999.
Result<std::string> format_rfc3339(std::chrono::sys_seconds time,
                                   std::chrono::nanoseconds subsecond = {});
// The build-time text for a recorded RFC 2822 time: on a parse failure the failure
// is logged at error level and `now` is used; when the result can't be written as
// RFC 3339 the recorded text is returned unchanged.
std::string built_time_from(std::string_view recorded,
                            std::chrono::sys_time<std::chrono::nanoseconds> now);

}  // namespace lib_utils::build_info
