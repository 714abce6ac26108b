#pragma once
// The user's interface preferences: interface language and formatting locale.
//
// They belong to the user's installation and are kept in the application storage
// under the key "ui_preferences" in the storage notation:
//
//     (language:"en-GB",formatting_locale:"de-CH")
//
// written exactly so (these two fields in this order, no white space, no type name).
// Reading also takes the type name `UiPreferences` in front, white space, a trailing
// comma and the fields in either order, and skips other fields; each of the two must
// appear exactly once and be a text, otherwise nothing is read.
// Nothing here checks that the values are still available.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib_utils/stored.hpp"

namespace lib_i18n {
class Catalogues;
}

namespace lib_utils::notation {
class Value;
class Writer;
}  // namespace lib_utils::notation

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

// The stored form in the application-storage notation (see the banner).
lib_utils::stored::ReadStatus from_notation(const lib_utils::notation::Value& v, UiPreferences& out);
void to_notation(lib_utils::notation::Writer& w, const UiPreferences& preferences);

}  // namespace lib_i18n::preferences
