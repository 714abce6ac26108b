#pragma once
// The English names of the locales the planner lists ("de-AT" → "German (Austria)",
// "zh-TW-u-co-stroke" → "Chinese (Taiwan) — Stroke"): 121 rows in a fixed order, each a
// BCP 47 tag in canonical form and the locale's English name, shown whatever the
// interface language.
//
// The rows are the collation locales, in the order that decides the negotiation of a
// project's locale (lib_model/message_sorting/collation_locales.hpp). The lists of
// formatting locales name their entries from here too: a formatting locale without a
// row (zh-CN, zh-HK, zh-MO, zh-SG, zh-TW) is shown by its tag.

#include <optional>
#include <span>
#include <string_view>

namespace lib_i18n::locales {

struct NamedLocale {
    std::string_view bcp47_tag;
    std::string_view english_name;
};

// Every row, in the fixed order.
std::span<const NamedLocale> named_locales();
// The English name of the row whose tag is exactly `tag` (byte for byte), or none.
std::optional<std::string_view> english_name(std::string_view tag);

}  // namespace lib_i18n::locales
