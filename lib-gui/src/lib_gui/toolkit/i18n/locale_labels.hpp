#pragma once
// The English labels of the formatting locales ("de-CH" → "German (Switzerland)"),
// shown by the formatting-locale combo boxes whatever the interface language: the
// names of lib_i18n/locale_names.hpp.

#include <optional>
#include <string_view>
#include <vector>

#include "lib_gui/toolkit/widgets/locale_combo.hpp"

namespace lib_gui::i18n {

// The label of a formatting locale; none for a tag without one (zh-CN, zh-HK, zh-MO,
// zh-SG and zh-TW are shown by their tags).
std::optional<std::string_view> formatting_locale_label(std::string_view tag);
// Every supported formatting locale with its label (or its tag), in the locales'
// fixed order (made once, immutable).
const std::vector<widgets::LocaleOption>& formatting_locale_options();

}  // namespace lib_gui::i18n
