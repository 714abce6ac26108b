/*
 * Chooses the preferences to start with: stored ones are returned unchanged, otherwise the
 * system's languages and region are gathered and handed to UiPreferences::initialise with the
 * catalogues.
 */
#include "lib_ovx/ui_preferences.hpp"

namespace lib_ovx::ui_preferences {

SystemLocales system_locales(const lib_i18n::system_locale::Environment& environment) {
    SystemLocales locales{lib_i18n::system_locale::preferred_languages(environment), {}};
    // Without a regional locale the list stays empty, which callers must allow for.
    if (auto region = lib_i18n::system_locale::region_locale(environment)) locales.regions.push_back(std::move(*region));
    return locales;
}

lib_i18n::preferences::UiPreferences initialise(const std::optional<lib_i18n::preferences::UiPreferences>& stored,
                                                const lib_i18n::Catalogues& catalogues,
                                                const lib_i18n::system_locale::Environment& environment) {
    if (stored) return *stored;
    const SystemLocales locales = system_locales(environment);
    // The stored argument is std::nullopt because the return above has already dealt with that
    // case.
    return lib_i18n::preferences::UiPreferences::initialise(std::nullopt, locales.languages, locales.regions,
                                                            catalogues);
}

}  // namespace lib_ovx::ui_preferences
