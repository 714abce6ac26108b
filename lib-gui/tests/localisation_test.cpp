/*
 * Checks, without a real window, which preferences a Localisation starts from, when changes to
 * them take effect and how its dialog opens and closes. A test calls restore, or edits preferences
 * and then calls refresh_context. Formatting follows within that call, while a new language can
 * stay in pending until activate_pending runs with its fonts installed. shell_frame plays one
 * whole frame, handing the fonts the localisation asks for to the font step. Each test creates its
 * own Localisation, so none depends on another.
 */
#include "lib_gui/toolkit/i18n/localisation.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_i18n/bundled_catalogue.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_settings/app_storage.hpp"

namespace localisation_test {

using lib_gui::i18n::Localisation;
using lib_gui::i18n::PreferencesStatus;
using lib_gui::testing::Headless;
using lib_settings::app_storage::AppStorage;
using F = lib_gui::fonts::UniversalFallbackFont;

namespace {

// The lambda keeps its own copy of the map, so the result stays valid after the argument is gone.
// A name not in the map gives nullopt, not an empty string.
lib_i18n::system_locale::Environment environment(std::map<std::string, std::string> values) {
    return [values](std::string_view name) -> std::optional<std::string> {
        auto it = values.find(std::string(name));
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// The shell's frame order for the localisation: font step, then the pending switch.
void shell_frame(Headless& gui, Localisation& localisation, lib_gui::fonts::FontStep& fonts) {
    // With the font step first, a font requested in the last frame is there when activate_pending
    // looks for it, so the switch completes in this frame.
    gui.frame([&] {
        fonts.run(gui.ctx(), {}, localisation.localisation_fonts());
        localisation.activate_pending(gui.ctx());
        localisation.show(gui.ctx());
    });
}

// Shows the active decimal separator: 1234.5 at one decimal place reads "1234.5" in English and
// "1234,5" in German. The result is dereferenced unchecked, so the formatter must yield a value.
std::string number(Headless& gui) {
    return *lib_gui::i18n::context(gui.ctx()).formatter()->editor_number_at_precision(1234.5, 1);
}

}  // namespace

TEST(Localisation, StartsInEnglish) {
    const Localisation l = Localisation::create();
    EXPECT_EQ(l.preferences.language, "en-GB");
    EXPECT_EQ(l.active.language(), "en-GB");
    EXPECT_FALSE(l.pending);
    EXPECT_FALSE(l.open);
    EXPECT_TRUE(l.formatting_search.empty());
}

TEST(Localisation, RestoresStoredPreferencesOrDerivesThemFromTheSystem) {
    {
        Headless gui;
        Localisation l = Localisation::create();
        // Null storage means nothing is stored, so LANG decides: "de_DE.UTF-8" gives the
        // formatting locale "de-DE", while the language stays "en-GB".
        l.restore(gui.ctx(), nullptr, environment({{"LANG", "de_DE.UTF-8"}}));
        EXPECT_EQ(l.preferences, (lib_i18n::preferences::UiPreferences{"en-GB", "de-DE"}));
        EXPECT_EQ(number(gui), "1234,5");  // German formatting at once
    }
    {
        Headless gui;
        AppStorage storage;
        storage.set_text("ui_preferences", R"((language:"fr-FR",formatting_locale:"de-DE"))");
        Localisation l = Localisation::create();
        // Stored preferences win over the system: the Japanese LANG leaves no trace in the result.
        l.restore(gui.ctx(), &storage, environment({{"LANG", "ja_JP.UTF-8"}}));
        EXPECT_EQ(l.preferences, (lib_i18n::preferences::UiPreferences{"fr-FR", "de-DE"}));
        // No French catalogue: English waits as the pending context, then settles, and
        // the dialog says the language is unavailable.
        lib_gui::fonts::FontStep fonts;
        shell_frame(gui, l, fonts);
        EXPECT_FALSE(l.pending);
        EXPECT_EQ(l.active.language(), "en-GB");
        // The flags go by position: language unavailable, language waiting for its font, the
        // caller's argument as seen during such a wait, and formatting locale unsupported.
        EXPECT_EQ(l.status(false), (PreferencesStatus{true, false, false, false}));
    }
    {
        Headless gui;
        AppStorage storage;
        storage.set_text("ui_preferences", "(broken");
        Localisation l = Localisation::create();
        // Stored text that can't be parsed counts as nothing stored, so LANG applies again.
        l.restore(gui.ctx(), &storage, environment({{"LANG", "fr_BE.UTF-8"}}));
        EXPECT_EQ(l.preferences.formatting_locale, "fr-BE");
    }
}

TEST(Localisation, FormattingChangesAtOnceAndLeavesNothingPending) {
    Headless gui;
    Localisation l = Localisation::create();
    lib_gui::fonts::FontStep fonts;
    l.restore(gui.ctx(), nullptr, environment({}));
    shell_frame(gui, l, fonts);
    EXPECT_EQ(number(gui), "1234.5");

    l.preferences.formatting_locale = "de-DE";
    l.refresh_context(gui.ctx());
    EXPECT_EQ(number(gui), "1234,5");  // before any frame
    EXPECT_EQ(l.active.language(), "en-GB");
    // No font step runs between the edit and this call, so a change of formatting alone must
    // settle without one.
    l.activate_pending(gui.ctx());
    EXPECT_FALSE(l.pending);
    EXPECT_EQ(l.status(false), PreferencesStatus{});

    // An unsupported locale formats as English (UK) and says so.
    l.preferences.formatting_locale = "xx-YY";
    l.refresh_context(gui.ctx());
    l.activate_pending(gui.ctx());
    EXPECT_EQ(number(gui), "1234.5");
    EXPECT_EQ(l.status(false), (PreferencesStatus{false, false, false, true}));
}

TEST(Localisation, ALanguageWaitsForItsFonts) {
    Headless gui;
    const std::string english(lib_i18n::embedded::en_gb_catalogue());
    std::string korean = english;
    const std::string from = "common-close = Close";
    // The phrase must occur in the English catalogue: otherwise find returns npos and replace
    // throws std::out_of_range.
    korean.replace(korean.find(from), from.size(), "common-close = 닫기");
    const lib_i18n::CatalogueSource sources[] = {{"en-GB", english}, {"ko-KR", korean}};
    auto catalogues = lib_i18n::Catalogues::from_reviewed_sources(sources);
    ASSERT_TRUE(catalogues);
    Localisation l = Localisation::create();
    l.catalogues = std::move(*catalogues);
    lib_gui::fonts::FontStep fonts;
    // Settles English first, so there is an active language to keep showing while Korean waits.
    shell_frame(gui, l, fonts);

    l.preferences.language = "ko-KR";
    l.refresh_context(gui.ctx());
    l.activate_pending(gui.ctx());  // the Korean font is not installed yet
    ASSERT_TRUE(l.pending);
    EXPECT_EQ(l.status(false), (PreferencesStatus{false, true, false, false}));
    EXPECT_EQ(l.status(true), (PreferencesStatus{false, true, true, false}));
    EXPECT_EQ(l.localisation_fonts(), std::vector{F::KR});
    // Until the switch, texts still come from the old language.
    EXPECT_EQ(lib_gui::i18n::text(gui.ctx(), "common-close"), "Close");

    // The next frame's font step installs the font, and the switch completes.
    shell_frame(gui, l, fonts);
    EXPECT_FALSE(l.pending);
    EXPECT_EQ(l.active.language(), "ko-KR");
    EXPECT_EQ(lib_gui::i18n::text(gui.ctx(), "common-close"), "닫기");
}

TEST(PreferencesDialog, ShowsWhileOpenAndClosesByItsButton) {
    Headless gui;
    Localisation l = Localisation::create();
    lib_gui::fonts::FontStep fonts;
    l.open = true;
    for (int i = 0; i < 3; ++i) shell_frame(gui, l, fonts);
    ImGuiWindow* dialog = ImGui::FindWindowByName("application_preferences");
    ASSERT_NE(dialog, nullptr);
    // ImGui also finds windows it no longer draws; Active tells that this one was drawn in the
    // latest frame.
    EXPECT_TRUE(dialog->Active);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1);
    // The language combo lists English (UK) only.
    EXPECT_EQ(l.catalogues.languages(), std::vector<std::string>{"en-GB"});
    EXPECT_EQ(l.language_label(gui.ctx(), "en-GB"), "English (UK)");
    // A language without a label is shown by its code.
    EXPECT_EQ(l.language_label(gui.ctx(), "fr-FR"), "fr-FR");

    // A pending numeric edit: the dialog offers to cancel it (drawn without fault).
    lib_gui::widgets::NumericInput::set_pending(gui.ctx(), true, lib_gui::Id::from_text("field"));
    for (int i = 0; i < 4; ++i) shell_frame(gui, l, fonts);  // the dialog settles to its new size

    // "Close" sits at the right end of the last row.
    const ImRect frame = dialog->Rect();
    // With the dialog's corner at (600, 400), the click lands at (577, 379). The rectangle has to
    // be read after the frames above, because resizing moves that corner.
    const ImVec2 close(frame.Max.x - 15.0f - 8.0f, frame.Max.y - 15.0f - 6.0f);
    // An ImGui button fires on release over the same spot where it was pressed, hence one frame
    // with the mouse down and one with it up.
    gui.frame([&] { l.show(gui.ctx()); }, lib_gui::testing::Input{close, true});
    gui.frame([&] { l.show(gui.ctx()); }, lib_gui::testing::Input{close, false});
    EXPECT_FALSE(l.open);
    shell_frame(gui, l, fonts);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
}

}  // namespace localisation_test
