/*
 * Supplies the first preferences of a run and carries them to and from the storage notation. One
 * table of field names and members serves both directions, so reading and writing use the same
 * names.
 */
#include "lib_i18n/preferences.hpp"

#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/locales.hpp"
#include "lib_utils/notation.hpp"

namespace lib_i18n::preferences {
namespace notation = lib_utils::notation;
namespace stored = lib_utils::stored;

namespace {
constexpr stored::Record kUiPreferences{"UiPreferences", [](auto& f, auto& p) {
    // The fields are written in the order of these calls, and the names are the stored ones:
    // renaming one makes preferences already stored unreadable.
    f("language", p.language);
    f("formatting_locale", p.formatting_locale);
}};
}  // namespace

UiPreferences UiPreferences::initialise(const std::optional<UiPreferences>& stored,
                                        std::span<const std::string> language_preferences,
                                        std::span<const std::string> formatting_preferences,
                                        const Catalogues& catalogues) {
    // A stored value wins as a whole; neither system list is consulted, even if its language has
    // left the catalogues.
    if (stored) return *stored;
    return UiPreferences{std::string(catalogues.negotiate_language(language_preferences)),
                         locales::suggest_formatting_locale(formatting_preferences)};
}

notation::ReadStatus from_notation(const notation::Value& v, UiPreferences& out) {
    return notation::read_record(v, kUiPreferences, out);
}

void to_notation(notation::Writer& w, const UiPreferences& preferences) {
    notation::write_record(w, kUiPreferences, preferences);
}

}  // namespace lib_i18n::preferences
