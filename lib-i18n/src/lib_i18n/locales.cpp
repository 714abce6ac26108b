/*
 * Holds the fixed list of formatting locales and turns language tags and operating system
 * preferences into comparable identifiers. Catalogue tags go through a strict parser written here,
 * while preferences go through ICU, which also canonicalises them. Both paths end in the same
 * LanguageIdentifier form, with canonical case, lower-case variants and an empty language for
 * "und", so results can be compared field by field. The suggestion at the end joins these pieces:
 * it reads each preference, tries an exact match, then compares likely-subtag expansions.
 */
#include "lib_i18n/locales.hpp"

#include <algorithm>
#include <array>

#include <unicode/locid.h>

#include "lib_utils/text.hpp"

namespace lib_i18n::locales {

namespace {

// Entries must be in canonical case, because lookups compare bytes. The size is part of the type:
// a number larger than the list would leave empty tags at the end.
constexpr std::array<std::string_view, 115> kFormattingLocales = {
    "ar-AE",      "ar-BH",      "ar-DJ",      "ar-DZ",      "ar-EG",      "ar-IQ",      "ar-JO",      "ar-KM",
    "ar-KW",      "ar-LB",      "ar-LY",      "ar-MA",      "ar-MR",      "ar-OM",      "ar-PS",      "ar-QA",
    "ar-SA",      "ar-SD",      "ar-SO",      "ar-SY",      "ar-TN",      "ar-YE",      "az-AZ",      "be-BY",
    "bg-BG",      "bs-BA",      "bs-ME",      "ca-AD",      "ca-ES",      "cs-CZ",      "cy-GB",      "da-DK",
    "de-AT",      "de-BE",      "de-CH",      "de-DE",      "de-LI",      "de-LU",      "el-CY",      "el-GR",
    "en-CA",      "en-GB",      "en-IE",      "en-MT",      "en-US",      "es-ES",      "et-EE",      "eu-ES",
    "fi-FI",      "fo-FO",      "fr-BE",      "fr-CA",      "fr-CH",      "fr-FR",      "fr-LU",      "fr-MC",
    "ga-GB",      "ga-IE",      "gd-GB",      "gl-ES",      "hr-BA",      "hr-HR",      "hr-ME",      "hu-HU",
    "hy-AM",      "is-IS",      "it-CH",      "it-IT",      "it-SM",      "it-VA",      "ja-JP",      "ka-GE",
    "kk-KZ",      "lb-LU",      "lt-LT",      "lv-LV",      "mk-MK",      "mt-MT",      "nb-NO",      "nl-BE",
    "nl-NL",      "nn-NO",      "pl-PL",      "pt-BR",      "pt-PT",      "rm-CH",      "ro-MD",      "ro-RO",
    "ru-BY",      "ru-KZ",      "ru-RU",      "sk-SK",      "sl-SI",      "sq-AL",      "sq-ME",      "sq-MK",
    "sq-XK",      "sr-Cyrl-BA", "sr-Cyrl-ME", "sr-Cyrl-RS", "sr-Cyrl-XK", "sr-Latn-BA", "sr-Latn-ME", "sr-Latn-RS",
    "sr-Latn-XK", "sv-FI",      "sv-SE",      "tr-CY",      "tr-TR",      "uk-UA",      "zh-CN",      "zh-HK",
    "zh-MO",      "zh-SG",      "zh-TW",
};

// True for empty text, so callers check the length as well. The cast keeps bytes above 127 from
// reaching the predicate as negative numbers.
bool all_of(std::string_view s, int (*predicate)(int)) {
    return std::all_of(s.begin(), s.end(), [&](char c) { return predicate(static_cast<unsigned char>(c)) != 0; });
}

using lib_utils::text::ascii_lower;
using lib_utils::text::ascii_upper;

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
// These int-returning forms exist to fit the predicate parameter of all_of.
int alpha(int c) { return is_ascii_alpha(c) ? 1 : 0; }
int digit(int c) { return is_ascii_digit(c) ? 1 : 0; }
int alnum(int c) { return is_ascii_alnum(c) ? 1 : 0; }

// Keeps only language, script, region and variants; extensions are dropped. ICU gives variants as
// one string joined by underscores, so "FOO_BAR" becomes {"foo", "bar"}, and empty pieces are
// skipped.
LanguageIdentifier from_icu(const icu::Locale& locale) {
    LanguageIdentifier id;
    id.language = locale.getLanguage();
    id.script = locale.getScript();
    id.region = locale.getCountry();
    std::string_view variants = locale.getVariant();
    while (!variants.empty()) {
        const std::size_t cut = variants.find('_');
        const std::string_view variant = variants.substr(0, cut);
        if (!variant.empty()) id.variants.push_back(ascii_lower(variant));
        if (cut == std::string_view::npos) break;
        variants.remove_prefix(cut + 1);
    }
    return id;
}

std::optional<icu::Locale> to_icu(std::string_view tag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    return locale;
}

}  // namespace

std::span<const std::string_view> formatting_locales() { return kFormattingLocales; }

bool is_formatting_locale(std::string_view tag) {
    return std::find(kFormattingLocales.begin(), kFormattingLocales.end(), tag) != kFormattingLocales.end();
}

// Writes "und" for an empty language, so an identifier holding only the region CH gives "und-CH",
// which ICU can read back.
std::string LanguageIdentifier::tag() const {
    std::string out = language.empty() ? std::string("und") : language;
    if (!script.empty()) out += "-" + script;
    if (!region.empty()) out += "-" + region;
    for (const std::string& variant : variants) out += "-" + variant;
    return out;
}

lib_utils::Result<LanguageIdentifier> parse_language_identifier(std::string_view tag) {
    std::vector<std::string_view> subtags;
    std::size_t start = 0;
    // Runs one step past the last character to store the final subtag. Even an empty tag therefore
    // yields one (empty) subtag, which makes front() valid below.
    for (std::size_t k = 0; k <= tag.size(); ++k) {
        if (k == tag.size() || tag[k] == '-' || tag[k] == '_') {
            subtags.push_back(tag.substr(start, k - start));
            start = k + 1;
        }
    }
    LanguageIdentifier id;
    const std::string_view language = subtags.front();
    const bool language_ok = (language.size() >= 2 && language.size() <= 3) || (language.size() >= 5 && language.size() <= 8);
    if (!language_ok || !all_of(language, alpha)) return lib_utils::fail("The given language subtag is invalid");
    id.language = ascii_lower(language);
    // ICU also reports an undetermined language as empty, so both sources of identifiers compare
    // equal.
    if (id.language == "und") id.language.clear();
    std::size_t k = 1;
    // Script and region are optional: k advances only when one is recognised, and whatever remains
    // must be a variant. "de-1996" has neither, so "1996" reaches the variant loop.
    if (k < subtags.size() && subtags[k].size() == 4 && all_of(subtags[k], alpha)) {
        id.script = ascii_upper(subtags[k].substr(0, 1)) + ascii_lower(subtags[k].substr(1));
        ++k;
    }
    if (k < subtags.size() && ((subtags[k].size() == 2 && all_of(subtags[k], alpha)) ||
                               (subtags[k].size() == 3 && all_of(subtags[k], digit)))) {
        id.region = ascii_upper(subtags[k]);
        ++k;
    }
    for (; k < subtags.size(); ++k) {
        const std::string_view variant = subtags[k];
        const bool long_form = variant.size() >= 5 && variant.size() <= 8 && all_of(variant, alnum);
        // A four-character variant must begin with a digit, so a script after the region, as in
        // "sr-RS-Latn", is an error. Empty subtags, as in "de--CH", fail here too.
        const bool short_form = variant.size() == 4 && is_ascii_digit(static_cast<unsigned char>(variant[0])) &&
                                all_of(variant, alnum);
        if (!long_form && !short_form) return lib_utils::fail("Invalid subtag");
        id.variants.push_back(ascii_lower(variant));
    }
    return id;
}

std::optional<Locale> parse_preference(std::string_view text) {
    // "sr_RS@latin" is cut to "sr_RS" and then read as "sr-RS"; the modifier has no influence.
    // Without either mark the whole text is kept.
    const std::size_t cut = text.find_first_of("@.");
    std::string tag(text.substr(0, cut));
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (tag.empty()) return std::nullopt;
    auto locale = to_icu(tag);
    if (!locale) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    locale->canonicalize(status);
    if (U_FAILURE(status) || locale->isBogus()) return std::nullopt;
    Locale out;
    out.id = from_icu(*locale);
    status = U_ZERO_ERROR;
    out.tag = locale->toLanguageTag<std::string>(status);
    // The fallback loses extensions but still gives a usable tag, so a failure here doesn't
    // discard the preference.
    if (U_FAILURE(status)) out.tag = out.id.tag();
    return out;
}

// Goes through the textual tag and back, so the result carries ICU's canonical case. A failed
// conversion or expansion returns the input as it was.
LanguageIdentifier add_likely_subtags(const LanguageIdentifier& id) {
    auto locale = to_icu(id.tag());
    if (!locale) return id;
    UErrorCode status = U_ZERO_ERROR;
    locale->addLikelySubtags(status);
    if (U_FAILURE(status)) return id;
    return from_icu(*locale);
}

// Preferences are tried in order, and the first to give a result wins: a region match for an
// earlier one beats an exact match for a later one. Unreadable preferences, and those without a
// region, are passed over.
std::string suggest_formatting_locale(std::span<const std::string> preferences) {
    for (const std::string& preference : preferences) {
        const auto locale = parse_preference(preference);
        if (!locale) continue;
        const std::string tag = locale->id.tag();
        if (tag == "sco-GB") return std::string(kDefaultLocale);
        if (is_formatting_locale(tag)) return tag;
        if (locale->id.region.empty()) continue;
        // The preferred language is left out on purpose here: "en-CH" isn't in the list, so
        // "und-CH" expands to "de-Latn-CH" and the answer is "de-CH".
        LanguageIdentifier region_only;
        region_only.region = locale->id.region;
        const LanguageIdentifier wanted = add_likely_subtags(region_only);
        for (std::string_view entry : kFormattingLocales) {
            auto entry_id = parse_language_identifier(entry);
            // List entries mostly omit the script, so they are expanded too; "de-CH" would
            // otherwise never equal "de-Latn-CH".
            if (entry_id && add_likely_subtags(*entry_id) == wanted) return std::string(entry);
        }
    }
    return std::string(kDefaultLocale);
}

}  // namespace lib_i18n::locales
