#pragma once
// The collation locales: the built-in registry of the locales whose collation may order
// the message texts of a project, the acceptance of a tag into a `ProjectLocale`, and
// the negotiation of the registry locale closest to a wanted one.
//
// Registry: the 121 named locales of lib_i18n/locale_names.hpp, in their fixed order
// (the order decides negotiation), each a BCP 47 tag in canonical form and an English
// name for locale lists ("German (Austria)", "Serbian (Serbia, Latin)", "Chinese
// (Taiwan) — Stroke"). Only the Chinese rows carry a collation keyword, each region
// twice: "-u-co-pinyin" and "-u-co-stroke".
//
// Acceptance (`ProjectLocale::from_bcp47_tag`): the tag's canonical form (see
// lib_i18n/bcp47.hpp) compared byte for byte with the registry tags; nothing else is
// tried. "EN-gb" gives "en-GB"; "de", "en-AU", "zh-TW" and "en_GB" (subtags are
// joined by "-" only) give none.
//
// Negotiation (`negotiated_registry_tag`): "no" and every "no-…" (any case) give
// "nb-NO" at once. A tag that does not parse ("en_AU" among them) gives none.
// Otherwise the canonical tag's language identifier (variants
// dropped; language "und" gives none) with likely subtags added is the wanted locale.
// For Chinese the wanted collation is the tag's "co" keyword when it is "pinyin" or
// "stroke", else "stroke" for the Hant script and "pinyin" for any other; no other
// language wants a collation. Three passes over the registry, each taking the first row
// whose collation equals the wanted one and whose language identifier with likely
// subtags equals the wanted one (for Chinese the row takes the wanted script, so only
// region and collation decide): with the wanted locale, then with its region removed
// and likely subtags added again, then with its script and region removed and likely
// subtags added again. None when no pass matches.
//
// `ProjectLocale` holds a registry tag and nothing else: it is made only by acceptance
// or as the default "en-GB", so every project locale can build its collator.
// Stored form (the model's member "project_locale"): {"bcp47_tag": tag}. Read through
// the mirror `RawProjectLocale` ({"bcp47_tag": text or null}, the member optional, the
// array form accepted): a missing or null tag reads as "en-GB"; a tag that is not a
// registry tag reads as "en-GB" too and logs one warning (target
// "lib_model::message_sorting") naming it.
// Debug form: ProjectLocale { bcp47_tag: "en-GB" }.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib_i18n/locale_names.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::message_sorting {

// A row: the tag and the English name (the rows are lib-i18n's named locales).
using CollationLocaleRow = lib_i18n::locales::NamedLocale;

// The registry rows, in registry order.
std::span<const CollationLocaleRow> collation_locale_registry();
// The English name of the row whose tag is exactly `tag`, or none.
std::optional<std::string_view> collation_locale_english_name(std::string_view tag);

// The canonical form of a BCP 47 tag, or none when it does not parse.
std::optional<std::string> canonicalize_bcp47_tag(std::string_view tag);

// The registry tag chosen for a wanted locale, or none (see the banner).
std::optional<std::string_view> negotiated_registry_tag(std::string_view tag);

class ProjectLocale {
public:
    // "en-GB".
    ProjectLocale();

    // The registry's tag equal to the canonical form of `tag`, or none.
    static std::optional<ProjectLocale> from_bcp47_tag(std::string_view tag);

    // Always a registry tag.
    std::string_view bcp47_tag() const { return bcp47_tag_; }

    bool operator==(const ProjectLocale& other) const { return bcp47_tag_ == other.bcp47_tag_; }

private:
    explicit ProjectLocale(std::string_view registry_tag) : bcp47_tag_(registry_tag) {}

    std::string_view bcp47_tag_;  // points into the registry
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, ProjectLocale& out);
void to_json(lib_utils::json::Writer& w, const ProjectLocale& locale);
std::string debug_text(const ProjectLocale& locale);

}  // namespace lib_model::message_sorting
