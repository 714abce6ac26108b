#pragma once
// The operating system's locale preferences, read from the POSIX environment.
//
// Preferred languages: the entries of LANGUAGE (a colon-separated list, ignored
// when the messages locale is explicitly "C" or "POSIX", as glibc does), then the
// first set of LC_ALL, LC_MESSAGES, LANG. Regional locale: the first set of LC_ALL,
// LC_NUMERIC, LANG. POSIX forms such as "de_CH.UTF-8@euro" are read as BCP 47
// tags ("de-CH"); "C", "POSIX" and unreadable entries are skipped; duplicates are
// dropped, first occurrence kept.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib_i18n::system_locale {

// Gives an environment variable's value, or none when it is unset.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
Environment process_environment();

// BCP 47 tags of the preferred interface languages, most preferred first.
std::vector<std::string> preferred_languages(const Environment& environment = process_environment());

// The BCP 47 tag of the regional (number formatting) locale, if any.
std::optional<std::string> region_locale(const Environment& environment = process_environment());

}  // namespace lib_i18n::system_locale
