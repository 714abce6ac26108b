// The interface preferences of a first start: the system's languages and region from
// the environment.

#include "lib_ovx/ui_preferences.hpp"

#include <gtest/gtest.h>

#include <map>

namespace ui_preferences_test {

namespace {

using lib_ovx::ui_preferences::SystemLocales;

// Stands in for the process environment, so the tests neither read nor change the real one. The
// returned function owns the map, and a name not in it answers nullopt, like an unset variable.
lib_i18n::system_locale::Environment environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

TEST(UiPreferencesAtStart, EnvironmentToLanguagesAndRegion) {
    struct Case {
        std::map<std::string, std::string> values;
        SystemLocales locales;
    };
    // An entry such as de_CH.UTF-8 loses its encoding and becomes de-CH. LANGUAGE is split at its
    // colons and goes ahead of LANG for the languages only, while LC_NUMERIC decides the region.
    // LC_ALL set to C overrides LANG, leaving both empty.
    const std::vector<Case> cases{
        {{}, {{}, {}}},
        {{{"LANG", "de_CH.UTF-8"}}, {{"de-CH"}, {"de-CH"}}},
        {{{"LANGUAGE", "fr:en_GB"}, {"LANG", "de_DE.UTF-8"}}, {{"fr", "en-GB", "de-DE"}, {"de-DE"}}},
        {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, {{}, {}}},
        {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LC_NUMERIC", "en_US.UTF-8"}}, {{"ja-JP"}, {"en-US"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_ovx::ui_preferences::system_locales(environment(c.values)), c.locales)
            << (c.values.empty() ? std::string("(empty)") : c.values.begin()->second);
    }
}

TEST(UiPreferencesAtStart, StoredPreferencesWinAndAFirstStartNegotiates) {
    const auto catalogues = lib_i18n::Catalogues::bundled();
    const lib_i18n::preferences::UiPreferences stored{"en-GB", "de-CH"};
    // The environment names a different locale on purpose: had it been consulted, the formatting
    // locale would not be de-CH.
    EXPECT_EQ(lib_ovx::ui_preferences::initialise(stored, catalogues, environment({{"LANG", "fr_FR.UTF-8"}})), stored);
    // No catalogue for the system's language: English, with its region's formatting.
    const auto first = lib_ovx::ui_preferences::initialise(std::nullopt, catalogues,
                                                          environment({{"LANG", "xx_CH.UTF-8"}, {"LC_NUMERIC", "de_CH.UTF-8"}}));
    EXPECT_EQ(first.language, "en-GB");
    // LC_NUMERIC goes before LANG here, so the region is de-CH and not xx-CH.
    EXPECT_EQ(first.formatting_locale, "de-CH");
}

}  // namespace

}  // namespace ui_preferences_test
