/*
 * Gives formatting locales a readable English name and builds the choices for a locale picker from
 * them. `formatting_locale_options` takes the tags and their order from `lib_i18n`, asks
 * `formatting_locale_label` for each and falls back to the tag itself. The label table therefore
 * decides only the wording, not which locales are offered. The list is built on the first call and
 * shared by later callers.
 */
#include "lib_gui/i18n/locale_labels.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "lib_i18n/locales.hpp"

namespace lib_gui::i18n {
namespace {

// English names of the formatting locales, in English for every interface language.
constexpr std::array<std::pair<std::string_view, std::string_view>, 110> kLabels{{
    {"ja-JP", "Japanese (Japan)"},
    {"sq-AL", "Albanian (Albania)"},
    {"ca-AD", "Catalan (Andorra)"},
    {"hy-AM", "Armenian (Armenia)"},
    {"de-AT", "German (Austria)"},
    {"az-AZ", "Azerbaijani (Azerbaijan)"},
    {"be-BY", "Belarusian (Belarus)"},
    {"ru-BY", "Russian (Belarus)"},
    {"nl-BE", "Dutch (Belgium)"},
    {"fr-BE", "French (Belgium)"},
    {"de-BE", "German (Belgium)"},
    {"bs-BA", "Bosnian (Bosnia and Herzegovina)"},
    {"hr-BA", "Croatian (Bosnia and Herzegovina)"},
    {"sr-Cyrl-BA", "Serbian (Bosnia and Herzegovina, Cyrillic)"},
    {"sr-Latn-BA", "Serbian (Bosnia and Herzegovina, Latin)"},
    {"bg-BG", "Bulgarian (Bulgaria)"},
    {"hr-HR", "Croatian (Croatia)"},
    {"el-CY", "Greek (Cyprus)"},
    {"tr-CY", "Turkish (Cyprus)"},
    {"cs-CZ", "Czech (Czechia)"},
    {"da-DK", "Danish (Denmark)"},
    {"et-EE", "Estonian (Estonia)"},
    {"fo-FO", "Faroese (Faroe Islands)"},
    {"fi-FI", "Finnish (Finland)"},
    {"sv-FI", "Swedish (Finland)"},
    {"fr-FR", "French (France)"},
    {"ka-GE", "Georgian (Georgia)"},
    {"de-DE", "German (Germany)"},
    {"el-GR", "Greek (Greece)"},
    {"hu-HU", "Hungarian (Hungary)"},
    {"is-IS", "Icelandic (Iceland)"},
    {"en-IE", "English (Ireland)"},
    {"ga-IE", "Irish (Ireland)"},
    {"it-IT", "Italian (Italy)"},
    {"kk-KZ", "Kazakh (Kazakhstan)"},
    {"ru-KZ", "Russian (Kazakhstan)"},
    {"sq-XK", "Albanian (Kosovo)"},
    {"sr-Cyrl-XK", "Serbian (Kosovo, Cyrillic)"},
    {"sr-Latn-XK", "Serbian (Kosovo, Latin)"},
    {"lv-LV", "Latvian (Latvia)"},
    {"de-LI", "German (Liechtenstein)"},
    {"lt-LT", "Lithuanian (Lithuania)"},
    {"lb-LU", "Luxembourgish (Luxembourg)"},
    {"fr-LU", "French (Luxembourg)"},
    {"de-LU", "German (Luxembourg)"},
    {"mt-MT", "Maltese (Malta)"},
    {"en-MT", "English (Malta)"},
    {"ro-MD", "Romanian (Moldova)"},
    {"fr-MC", "French (Monaco)"},
    {"sr-Cyrl-ME", "Montenegrin / Serbian (Montenegro, Cyrillic)"},
    {"sr-Latn-ME", "Montenegrin / Serbian (Montenegro, Latin)"},
    {"bs-ME", "Bosnian (Montenegro)"},
    {"hr-ME", "Croatian (Montenegro)"},
    {"sq-ME", "Albanian (Montenegro)"},
    {"nl-NL", "Dutch (Netherlands)"},
    {"mk-MK", "Macedonian (North Macedonia)"},
    {"sq-MK", "Albanian (North Macedonia)"},
    {"nb-NO", "Norwegian Bokmål (Norway)"},
    {"nn-NO", "Norwegian Nynorsk (Norway)"},
    {"pl-PL", "Polish (Poland)"},
    {"pt-PT", "Portuguese (Portugal)"},
    {"ro-RO", "Romanian (Romania)"},
    {"ru-RU", "Russian (Russia)"},
    {"it-SM", "Italian (San Marino)"},
    {"sr-Cyrl-RS", "Serbian (Serbia, Cyrillic)"},
    {"sr-Latn-RS", "Serbian (Serbia, Latin)"},
    {"sk-SK", "Slovak (Slovakia)"},
    {"sl-SI", "Slovenian (Slovenia)"},
    {"es-ES", "Spanish (Spain)"},
    {"ca-ES", "Catalan (Spain)"},
    {"eu-ES", "Basque (Spain)"},
    {"gl-ES", "Galician (Spain)"},
    {"sv-SE", "Swedish (Sweden)"},
    {"de-CH", "German (Switzerland)"},
    {"fr-CH", "French (Switzerland)"},
    {"it-CH", "Italian (Switzerland)"},
    {"rm-CH", "Romansh (Switzerland)"},
    {"tr-TR", "Turkish (Türkiye / Turkey)"},
    {"uk-UA", "Ukrainian (Ukraine)"},
    {"en-GB", "English (United Kingdom)"},
    {"cy-GB", "Welsh (United Kingdom)"},
    {"gd-GB", "Scottish Gaelic (United Kingdom)"},
    {"ga-GB", "Irish (United Kingdom)"},
    {"it-VA", "Italian (Vatican City)"},
    {"en-US", "English (United States)"},
    {"en-CA", "English (Canada)"},
    {"fr-CA", "French (Canada)"},
    {"pt-BR", "Portuguese (Brazil)"},
    {"ar-DZ", "Arabic (Algeria)"},
    {"ar-BH", "Arabic (Bahrain)"},
    {"ar-KM", "Arabic (Comoros)"},
    {"ar-DJ", "Arabic (Djibouti)"},
    {"ar-EG", "Arabic (Egypt)"},
    {"ar-IQ", "Arabic (Iraq)"},
    {"ar-JO", "Arabic (Jordan)"},
    {"ar-KW", "Arabic (Kuwait)"},
    {"ar-LB", "Arabic (Lebanon)"},
    {"ar-LY", "Arabic (Libya)"},
    {"ar-MR", "Arabic (Mauritania)"},
    {"ar-MA", "Arabic (Morocco)"},
    {"ar-OM", "Arabic (Oman)"},
    {"ar-PS", "Arabic (Palestine)"},
    {"ar-QA", "Arabic (Qatar)"},
    {"ar-SA", "Arabic (Saudi Arabia)"},
    {"ar-SO", "Arabic (Somalia)"},
    {"ar-SD", "Arabic (Sudan)"},
    {"ar-SY", "Arabic (Syria)"},
    {"ar-TN", "Arabic (Tunisia)"},
    {"ar-AE", "Arabic (United Arab Emirates)"},
    {"ar-YE", "Arabic (Yemen)"},
}};

}  // namespace

// Searches the table from the top and compares the tag exactly, so "de-AT" gives "German
// (Austria)" while "de-at" and "de" give none. The view points into a string literal and stays
// valid for the whole run.
std::optional<std::string_view> formatting_locale_label(std::string_view tag) {
    for (const auto& [code, label] : kLabels) {
        // If a tag were listed twice, the first entry would win.
        if (code == tag) return label;
    }
    return std::nullopt;
}

// The reference is to a function-local static, so callers may keep it; the labels stay the same
// when the interface language changes.
const std::vector<widgets::locale_combo::LocaleOption>& formatting_locale_options() {
    // The lambda runs once, on the first call, and C++ makes other threads that arrive meanwhile
    // wait for it to finish. Later calls skip the table search, which runs once per tag here.
    static const std::vector<widgets::locale_combo::LocaleOption> kOptions = [] {
        std::vector<widgets::locale_combo::LocaleOption> options;
        // The list keeps the order of `formatting_locales`, not that of the table, so reordering
        // `kLabels` doesn't move a choice. An entry in `kLabels` whose tag isn't among these
        // locales never appears in the list.
        for (std::string_view tag : lib_i18n::locales::formatting_locales()) {
            const auto label = formatting_locale_label(tag);
            // A tag without a label is still offered, shown as itself: a locale "xx-YY" would read
            // "xx-YY" until the table gets an entry for it. Both views are turned into strings of
            // their own, so the option doesn't depend on how long the tag's view stays valid.
            options.push_back({std::string(tag), std::string(label ? *label : tag)});
        }
        return options;
    }();
    return kOptions;
}

}  // namespace lib_gui::i18n
