/*
 * Finds collation locales in the named-locale table of lib-i18n, by exact tag or by closest match.
 * Both ways hand back a view of the table row's own tag and not of the caller's text, and a
 * project locale keeps nothing but such a view. Exact acceptance compares canonical tags, while
 * negotiation compares language identifiers completed with likely subtags. Reading a stored locale
 * goes through exact acceptance and replaces an unknown tag with the default, so only a record
 * that cannot be read makes it fail.
 */
#include "lib_model/message_sorting/collation_locales.hpp"

#include <algorithm>

#include "lib_i18n/bcp47.hpp"
#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/stored_debug.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::message_sorting {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using lib_i18n::locales::LanguageIdentifier;

namespace {

constexpr std::string_view kLogTarget = "lib_model::message_sorting";
constexpr std::string_view kDefaultTag = "en-GB";

// The registry rows are the named locales of lib-i18n, in their order.
std::span<const CollationLocaleRow> registry() { return lib_i18n::locales::named_locales(); }

// Returns the row's view rather than the argument, because callers pass temporaries such as a
// freshly canonicalized string. An empty view means that no row matched.
std::string_view registry_tag(std::string_view tag) {
    for (const CollationLocaleRow& row : registry()) {
        if (row.bcp47_tag == tag) return row.bcp47_tag;
    }
    return {};
}

// The collation a negotiation asks for; empty when none is wanted.
struct Wanted {
    // Must already be completed with likely subtags and have no variants, since rows are brought
    // to that form and then compared with plain equality.
    LanguageIdentifier id;
    bool chinese = false;
    std::string_view collation;
};

LanguageIdentifier with_likely_subtags(LanguageIdentifier id) { return lib_i18n::locales::add_likely_subtags(id); }

// The first registry row that matches `wanted` (one pass of the negotiation).
std::optional<std::string_view> matching_row(const Wanted& wanted) {
    for (const CollationLocaleRow& row : registry()) {
        const auto locale = lib_i18n::locales::parse_bcp47_locale(row.bcp47_tag);
        // A row that does not parse is passed over and does not end the search.
        if (!locale) continue;
        // A row without the keyword yields an empty collation, which equals the wanted one for
        // every language but Chinese. A row with a keyword is therefore out of reach for those
        // languages.
        const std::string_view collation = locale->unicode_keyword("co").value_or(std::string_view{});
        if (collation != wanted.collation) continue;
        LanguageIdentifier id = locale->id;
        id.variants.clear();
        id = with_likely_subtags(std::move(id));
        // Taking over the wanted script before the comparison lets a wanted zh-Hans-TW match a
        // zh-TW row, whose own likely script is Hant.
        if (wanted.chinese) id.script = wanted.id.script;
        if (id == wanted.id) return row.bcp47_tag;
    }
    return std::nullopt;
}

// The raw stored form: any text or none.
struct RawProjectLocale {
    // None selects the default silently; text that is not accepted selects it with a warning.
    std::optional<std::string> bcp47_tag;
};
constexpr stored::Record kRawProjectLocale{"RawProjectLocale", [](auto& f, auto& r) { f("bcp47_tag", r.bcp47_tag); }};

// Written and shown through the tag's accessor; read through `RawProjectLocale`.
constexpr stored::Record kProjectLocale{"ProjectLocale", [](auto& f, const auto& r) {
    f("bcp47_tag", r.bcp47_tag());
}};

}  // namespace

std::span<const CollationLocaleRow> collation_locale_registry() { return registry(); }

std::optional<std::string_view> collation_locale_english_name(std::string_view tag) {
    for (const CollationLocaleRow& row : registry()) {
        if (row.bcp47_tag == tag) return row.english_name;
    }
    return std::nullopt;
}

std::optional<std::string> canonicalize_bcp47_tag(std::string_view tag) {
    return lib_i18n::locales::canonicalize_bcp47_tag(tag);
}

std::optional<std::string_view> negotiated_registry_tag(std::string_view tag) {
    const std::string lower = lib_utils::text::ascii_lower(tag);
    // Tested on the raw text ahead of parsing, so whatever follows "no-" is not examined. The
    // hyphen in the prefix keeps longer language codes that merely start with "no" out of this
    // branch.
    if (lower == "no" || lower.starts_with("no-")) return registry_tag("nb-NO");

    const auto canonical = canonicalize_bcp47_tag(tag);
    if (!canonical) return std::nullopt;
    const auto locale = lib_i18n::locales::parse_bcp47_locale(*canonical);
    if (!locale) return std::nullopt;
    LanguageIdentifier id = locale->id;
    id.variants.clear();
    if (id.language.empty() || id.language == "und") return std::nullopt;

    Wanted wanted;
    wanted.id = with_likely_subtags(std::move(id));
    wanted.chinese = wanted.id.language == "zh";
    if (wanted.chinese) {
        const std::string_view keyword = locale->unicode_keyword("co").value_or(std::string_view{});
        if (keyword == "pinyin" || keyword == "stroke") {
            wanted.collation = keyword == "pinyin" ? "pinyin" : "stroke";
        } else {
            // The script is read after likely subtags were added, so a plain "zh-TW" counts as
            // Hant and gets stroke, while "zh-CN" counts as Hans and gets pinyin.
            wanted.collation = wanted.id.script == "Hant" ? "stroke" : "pinyin";
        }
    }

    // The passes go from strict to loose. For "sr-Latn-BA" the first looks for exactly that, and
    // the second reduces it to sr-Latn, which completes to sr-Latn-RS. The last keeps only the
    // language, which completes to sr-Cyrl-RS. The collation chosen above stays fixed throughout,
    // even when the last pass changes the script.
    if (auto hit = matching_row(wanted)) return hit;
    wanted.id.region.clear();
    wanted.id = with_likely_subtags(std::move(wanted.id));
    if (auto hit = matching_row(wanted)) return hit;
    wanted.id.script.clear();
    wanted.id.region.clear();
    wanted.id = with_likely_subtags(std::move(wanted.id));
    return matching_row(wanted);
}

// Relies on the default tag being a registry row, as the lookup would otherwise leave the tag
// empty.
ProjectLocale::ProjectLocale() : bcp47_tag_(registry_tag(kDefaultTag)) {}

std::optional<ProjectLocale> ProjectLocale::from_bcp47_tag(std::string_view tag) {
    const auto canonical = canonicalize_bcp47_tag(tag);
    if (!canonical) return std::nullopt;
    const std::string_view found = registry_tag(*canonical);
    if (found.empty()) return std::nullopt;
    return ProjectLocale(found);
}

json::ReadStatus from_json(const json::Value& v, ProjectLocale& out) {
    RawProjectLocale raw;
    // On failure `out` keeps its previous value; every later path assigns it and succeeds.
    if (auto s = json::read_record(v, kRawProjectLocale, raw); !s) return s;
    if (!raw.bcp47_tag) {
        out = ProjectLocale();
        return {};
    }
    if (auto accepted = ProjectLocale::from_bcp47_tag(*raw.bcp47_tag)) {
        out = *accepted;
        return {};
    }
    OVX_WARN("The collation locale {} is not one messages can be ordered by; using {} instead",
             lib_utils::debug_quoted(*raw.bcp47_tag), lib_utils::debug_quoted(kDefaultTag));
    out = ProjectLocale();
    return {};
}

void to_json(json::Writer& w, const ProjectLocale& locale) { json::write_record(w, kProjectLocale, locale); }

std::string debug_text(const ProjectLocale& locale) { return stored::debug_record(kProjectLocale, locale); }

}  // namespace lib_model::message_sorting
