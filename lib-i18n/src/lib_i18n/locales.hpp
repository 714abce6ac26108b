#pragma once
// Locale choice: the supported formatting locales, reading locale preferences of
// the operating system, suggesting a formatting locale, and the likely-subtags
// expansion used when negotiating languages.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/error.hpp"

namespace lib_i18n::locales {

inline constexpr std::string_view kDefaultLocale = "en-GB";

// The 115 formatting locales in their fixed order (the order matters for
// `suggest_formatting_locale`).
std::span<const std::string_view> formatting_locales();
// Compared byte for byte, case included.
bool is_formatting_locale(std::string_view tag);

// Language, script, region and variants of a locale, in canonical case
// ("sr", "Latn", "RS", {"ekavsk"}); an empty language stands for "und".
struct LanguageIdentifier {
    std::string language;
    std::string script;
    std::string region;
    std::vector<std::string> variants;

    // The BCP 47 tag of these fields, e.g. "sr-Latn-RS".
    std::string tag() const;
    bool operator==(const LanguageIdentifier&) const = default;
};

// A locale read from a preference: its language identifier and its full canonical
// BCP 47 tag (extensions included).
struct Locale {
    LanguageIdentifier id;
    std::string tag;
    bool operator==(const Locale&) const = default;
};

// Reads a catalogue's language tag as a language identifier (no extensions).
// The error is the parser's text.
lib_utils::Result<LanguageIdentifier> parse_language_identifier(std::string_view tag);

// Reads a preference such as "de_CH.UTF-8" or "sr_RS@latin": the text before the
// first "@" or ".", with "_" read as "-", as a BCP 47 locale, canonicalised with
// the CLDR alias rules. Unreadable text gives none.
std::optional<Locale> parse_preference(std::string_view text);

// The identifier with its likely subtags added ("sr" -> "sr-Cyrl-RS",
// "und-CH" -> "de-Latn-CH"). Returns it unchanged when nothing can be added.
LanguageIdentifier add_likely_subtags(const LanguageIdentifier& id);

// The formatting locale that suits the preferences best, or "en-GB".
std::string suggest_formatting_locale(std::span<const std::string> preferences);

}  // namespace lib_i18n::locales
