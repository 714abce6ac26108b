#pragma once
// BCP 47 locale tags: reading them with their Unicode extension keywords and writing
// them back in canonical form, with the CLDR data compiled into ICU (ICU stays in
// bcp47.cpp).
//
// A tag is well formed when the whole text is a BCP 47 language tag: subtags joined by
// "-" only, a language subtag first; "", "en-GB-" and "en_GB" are not (the system
// locale's "en_GB.UTF-8" is read by `parse_preference`, locales.hpp). The
// canonical form follows Unicode Technical Standard #35: subtags in canonical case,
// deprecated and aliased language, script, region and variant subtags replaced from the
// CLDR alias data (the likely-subtags data decides a region alias that depends on the
// language), "und" for no language. Canonicalising never adds likely subtags: "zh-TW"
// stays "zh-TW", "EN-gb" becomes "en-GB", "iw" becomes "he".

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_i18n/locales.hpp"

namespace lib_i18n::locales {

// The canonical form of a well-formed tag, or none.
std::optional<std::string> canonicalize_bcp47_tag(std::string_view tag);

// A well-formed tag read as it stands (not canonicalised): its language identifier
// (an empty language is "und") and its Unicode extension keywords, each value's
// subtags joined by "-" ("zh-TW-u-co-stroke": {"co", "stroke"}).
struct Bcp47Locale {
    LanguageIdentifier id;
    std::vector<std::pair<std::string, std::string>> unicode_keywords;

    // The value of the keyword `key`, or none.
    std::optional<std::string_view> unicode_keyword(std::string_view key) const;
    bool operator==(const Bcp47Locale&) const = default;
};

std::optional<Bcp47Locale> parse_bcp47_locale(std::string_view tag);

}  // namespace lib_i18n::locales
