#include "lib_i18n/preferences.hpp"

#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/locales.hpp"

namespace lib_i18n::preferences {

UiPreferences UiPreferences::initialise(const std::optional<UiPreferences>& stored,
                                        std::span<const std::string> language_preferences,
                                        std::span<const std::string> formatting_preferences,
                                        const Catalogues& catalogues) {
    if (stored) return *stored;
    return UiPreferences{std::string(catalogues.negotiate_language(language_preferences)),
                         locales::suggest_formatting_locale(formatting_preferences)};
}

}  // namespace lib_i18n::preferences
