/*
 * Turns formatting locale tags into English labels and into the option list that the formatting
 * combo box shows.
 */
#include "lib_gui/toolkit/i18n/locale_labels.hpp"

#include <string>

#include "lib_i18n/locale_names.hpp"
#include "lib_i18n/locales.hpp"

namespace lib_gui::i18n {

std::optional<std::string_view> formatting_locale_label(std::string_view tag) {
    // Support is tested before the name lookup, so a tag that has an English name but is no
    // formatting locale still gets no label.
    if (!lib_i18n::locales::is_formatting_locale(tag)) return std::nullopt;
    return lib_i18n::locales::english_name(tag);
}

const std::vector<widgets::LocaleOption>& formatting_locale_options() {
    static const std::vector<widgets::LocaleOption> kOptions = [] {
        std::vector<widgets::LocaleOption> options;
        for (std::string_view tag : lib_i18n::locales::formatting_locales()) {
            const auto label = formatting_locale_label(tag);
            options.push_back({std::string(tag), std::string(label ? *label : tag)});
        }
        return options;
    }();
    return kOptions;
}

}  // namespace lib_gui::i18n
