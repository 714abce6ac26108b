#include "lib_i18n/bcp47.hpp"

#include <algorithm>
#include <memory>

#include <unicode/locid.h>
#include <unicode/strenum.h>

#include "lib_utils/text.hpp"

namespace lib_i18n::locales {

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ICU also reads a bare private-use tag ("x-abc") and the old irregular tags
// ("i-klingon"); a locale identifier starts with a language subtag of 2-3 or 5-8
// letters, so those are refused here.
bool starts_with_language_subtag(std::string_view tag) {
    const std::size_t end = std::min(tag.find('-'), tag.size());
    const std::string_view language = tag.substr(0, end);
    const bool length_ok = (language.size() >= 2 && language.size() <= 3) || (language.size() >= 5 && language.size() <= 8);
    return length_ok && std::all_of(language.begin(), language.end(), is_ascii_alpha);
}

// The tag as ICU reads it, or none when it is not well formed (ICU refuses a tag that
// it cannot read to its end, and one whose subtags are joined by "_").
std::optional<icu::Locale> read_tag(std::string_view text) {
    const std::string tag(text);
    if (tag.find('_') != std::string::npos) return std::nullopt;
    if (!starts_with_language_subtag(tag)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    return locale;
}

}  // namespace

std::optional<std::string> canonicalize_bcp47_tag(std::string_view tag) {
    auto locale = read_tag(tag);
    if (!locale) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    locale->canonicalize(status);
    if (U_FAILURE(status) || locale->isBogus()) return std::nullopt;
    std::string canonical = locale->toLanguageTag<std::string>(status);
    if (U_FAILURE(status) || canonical.empty()) return std::nullopt;
    return canonical;
}

std::optional<std::string_view> Bcp47Locale::unicode_keyword(std::string_view key) const {
    for (const auto& [k, value] : unicode_keywords) {
        if (k == key) return std::string_view(value);
    }
    return std::nullopt;
}

std::optional<Bcp47Locale> parse_bcp47_locale(std::string_view tag) {
    const auto locale = read_tag(tag);
    if (!locale) return std::nullopt;
    Bcp47Locale out;
    out.id.language = locale->getLanguage();
    out.id.script = locale->getScript();
    out.id.region = locale->getCountry();
    std::string_view variants = locale->getVariant();
    while (!variants.empty()) {
        const std::size_t cut = variants.find('_');
        const std::string_view variant = variants.substr(0, cut);
        if (!variant.empty()) out.id.variants.push_back(lib_utils::text::ascii_lower(variant));
        if (cut == std::string_view::npos) break;
        variants.remove_prefix(cut + 1);
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::StringEnumeration> keys(locale->createUnicodeKeywords(status));
    if (U_SUCCESS(status) && keys) {
        while (const char* key = keys->next(nullptr, status)) {
            if (U_FAILURE(status)) break;
            UErrorCode value_status = U_ZERO_ERROR;
            std::string value = locale->getUnicodeKeywordValue<std::string>(key, value_status);
            if (U_SUCCESS(value_status)) out.unicode_keywords.emplace_back(key, std::move(value));
        }
    }
    std::sort(out.unicode_keywords.begin(), out.unicode_keywords.end());
    return out;
}

}  // namespace lib_i18n::locales
