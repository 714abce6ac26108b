#pragma once
// The interface preferences at start-up: the stored ones, or, on a first start, the
// language negotiated from the system's preferred languages and the formatting locale
// suggested from its regional locale (lib_i18n::system_locale reads both from the
// environment: LANGUAGE, LC_ALL, LC_MESSAGES, LANG, LC_NUMERIC).

#include <optional>
#include <string>
#include <vector>

#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/preferences.hpp"
#include "lib_i18n/system_locale.hpp"

namespace lib_ovx::ui_preferences {

struct SystemLocales {
    std::vector<std::string> languages;  // most preferred first
    std::vector<std::string> regions;    // zero or one
    bool operator==(const SystemLocales&) const = default;
};

SystemLocales system_locales(const lib_i18n::system_locale::Environment& environment =
                                 lib_i18n::system_locale::process_environment());

lib_i18n::preferences::UiPreferences initialise(
    const std::optional<lib_i18n::preferences::UiPreferences>& stored, const lib_i18n::Catalogues& catalogues,
    const lib_i18n::system_locale::Environment& environment = lib_i18n::system_locale::process_environment());

}  // namespace lib_ovx::ui_preferences
