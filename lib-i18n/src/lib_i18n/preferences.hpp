#pragma once
// The user's interface preferences: interface language and formatting locale.
//
// They belong to the user's installation and are kept in the application storage
// under the key "ui_preferences" in the storage notation, e.g.
// (language:"en-GB",formatting_locale:"de-CH"); that notation is read and written
// by the application storage's value functions with these two field names.
// Nothing here checks that the values are still available.

#include <optional>
#include <span>
#include <string>

namespace lib_i18n {
class Catalogues;
}

namespace lib_i18n::preferences {

inline constexpr std::string_view kStorageKey = "ui_preferences";

struct UiPreferences {
    std::string language;           // a catalogue tag, normally "en-GB"
    std::string formatting_locale;  // one of the formatting locales

    // The stored value unchanged; without one, the language negotiated from the
    // system's preferred languages and the formatting locale suggested from its
    // regional locale(s).
    static UiPreferences initialise(const std::optional<UiPreferences>& stored,
                                    std::span<const std::string> language_preferences,
                                    std::span<const std::string> formatting_preferences,
                                    const Catalogues& catalogues);

    bool operator==(const UiPreferences&) const = default;
};

}  // namespace lib_i18n::preferences
