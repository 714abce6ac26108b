#pragma once
// The localisation state of the application, and the "User Interface Preferences"
// dialog in which the user changes the interface language and the formatting locale.
//
// A new formatting locale applies at once. A new interface language waits
// (`pending`) until the installed fonts can draw every character its texts need
// (`activate_pending`, tried every frame after the font step); until then the
// previous language stays and the dialog says so. A language without a catalogue
// and an unsupported formatting locale fall back to English (UK); the preferences
// keep what the user chose, and the dialog tells them.
//
// Frame order in the shell: font step (fonts/install.hpp, with `localisation_fonts`),
// `activate_pending`, ..., `show` while `open`. The shell saves `preferences` under
// "ui_preferences" with the application storage. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/context.hpp"
#include "lib_i18n/preferences.hpp"
#include "lib_i18n/system_locale.hpp"

namespace lib_settings::app_storage {
class AppStorage;
}

namespace lib_gui {
class Context;
}

namespace lib_gui::i18n {

// The texts shown under the two combo boxes of the dialog.
struct PreferencesStatus {
    bool language_unavailable = false;    // "preferences-language-unavailable"
    bool fonts_pending = false;           // "preferences-fonts-pending"
    bool offer_font_retry = false;        // the "fonts-retry" button
    bool formatting_unavailable = false;  // "preferences-formatting-unavailable"
    bool operator==(const PreferencesStatus&) const = default;
};

struct Localisation {
    lib_i18n::preferences::UiPreferences preferences;
    std::string formatting_search;  // the formatting combo box's search text
    lib_i18n::Catalogues catalogues;
    lib_i18n::UiContext active;                  // installed in the GUI, shown
    std::optional<lib_i18n::UiContext> pending;  // requested, waiting for its fonts
    bool open = false;                           // the dialog is shown

    // The built-in catalogues, preferences derived from no stored value and no system
    // locales, English (UK) active, nothing pending, the dialog closed.
    static Localisation create();

    // Preferences from the storage (key "ui_preferences"; unreadable or absent ones
    // are derived from the system's preferred languages and regional locale in
    // `environment`), then `refresh_context`.
    void restore(Context& ctx, const lib_settings::app_storage::AppStorage* storage,
                 const lib_i18n::system_locale::Environment& environment =
                     lib_i18n::system_locale::process_environment());
    // Rebuilds the contexts from the preferences: the formatting applies to the
    // active language at once; the requested language becomes pending.
    void refresh_context(Context& ctx);
    // Installs the pending context once the fonts can show it.
    void activate_pending(Context& ctx);
    // The dialog, while `open`; every choice takes effect in the frame it is made.
    void show(Context& ctx);

    // The fallback fonts of the active and the pending language, for the font step.
    std::vector<fonts::UniversalFallbackFont> localisation_fonts() const;
    // Which status texts the dialog shows; `font_failures` = the font-load queue
    // has failures.
    PreferencesStatus status(bool font_failures) const;
    // The label of a language in the language combo box: "language-en-gb" for
    // "en-GB", the tag itself otherwise.
    std::string language_label(Context& ctx, const std::string& tag) const;
};

}  // namespace lib_gui::i18n
