#include "lib_gui/toolkit/widgets/locale_combo.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/i18n/locale_labels.hpp"

namespace locale_combo_test {

using lib_gui::Key;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;
using lib_gui::widgets::LocaleOption;
namespace combo = lib_gui::widgets;

namespace {

const std::vector<LocaleOption> kOptions{
    {"de-CH", "German (Switzerland)"},  {"fr-CH", "French (Switzerland)"},
    {"de-DE", "German (Germany)"},      {"zh-TW", "zh-TW"},
    {"x-lower", "german (lower case)"},
};

std::vector<std::string> codes(const std::vector<std::size_t>& indices) {
    std::vector<std::string> out;
    for (std::size_t i : indices) out.push_back(kOptions[i].code);
    return out;
}

}  // namespace

TEST(LocaleCombo, MatchingAndOrder) {
    struct Case {
        const char* search;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        // Empty: everything, by name byte for byte (capitals before small letters).
        {"", {"fr-CH", "de-DE", "de-CH", "x-lower", "zh-TW"}},
        {"  ", {"fr-CH", "de-DE", "de-CH", "x-lower", "zh-TW"}},
        // Two words, in either order, each somewhere in "name code".
        {"swit germ", {"de-CH"}},
        {"GERMAN ch", {"de-CH"}},
        // Across the space between name and code.
        {") de", {"de-DE", "de-CH"}},
        {"german japan", {}},
        {"tw", {"zh-TW"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codes(combo::matches(kOptions, c.search)), c.codes) << '"' << c.search << '"';
    }
    EXPECT_EQ(combo::shown_text(kOptions, "de-DE"), "German (Germany)");
    EXPECT_EQ(combo::shown_text(kOptions, "xx-YY"), "xx-YY");
}

TEST(LocaleCombo, FormattingLocalesAreOfferedWithTheirLabels) {
    const auto options = lib_gui::i18n::formatting_locale_options();
    ASSERT_EQ(options.size(), 115u);
    EXPECT_EQ(combo::shown_text(options, "zh-TW"), "zh-TW");
    EXPECT_EQ(combo::shown_text(options, "tr-TR"), "Turkish (Türkiye / Turkey)");
    EXPECT_EQ(combo::shown_text(options, "sr-Latn-ME"), "Montenegrin / Serbian (Montenegro, Latin)");
}

TEST(LocaleCombo, SearchAndEnterPicksTheFirstMatch) {
    Headless gui;
    std::string selected = "de-DE";
    std::string search = "old search";
    ImRect box;
    const auto draw = [&] {
        combo::locale_combo(gui.ctx(), "locale", selected, search, kOptions);
        box = GImGui->LastItemData.Rect;
    };
    gui.window_frame(draw);
    gui.window_frame(draw);
    // The closed box: as wide as the widest name plus margins, within the room.
    EXPECT_GE(box.GetWidth(), 80.0f);
    EXPECT_LE(box.GetWidth(), 1280.0f - 15.0f);

    gui.click(box.GetCenter(), draw);
    EXPECT_EQ(search, "");  // cleared when opened by a click

    gui.window_frame(draw);  // the search field takes the keyboard
    EXPECT_EQ(GImGui->ActiveId, GImGui->InputTextState.ID);
    Input typing;
    typing.typed = "fren";
    gui.window_frame(draw, typing);
    EXPECT_EQ(search, "fren");
    gui.press_key(Key::Enter, draw);
    EXPECT_EQ(selected, "fr-CH");
    gui.window_frame(draw);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);

    // With no match, Enter picks nothing.
    gui.click(box.GetCenter(), draw);
    gui.window_frame(draw);
    typing.typed = "nothing";
    gui.window_frame(draw, typing);
    gui.press_key(Key::Enter, draw);
    EXPECT_EQ(selected, "fr-CH");
}

TEST(LocaleCombo, ArrowKeysMoveWithinTheListAndStopAtItsEnds) {
    struct Case {
        std::size_t focused;
        Key key;
        std::size_t target;
    };
    const Case cases[] = {
        {0, Key::ArrowDown, 1}, {3, Key::ArrowDown, 4}, {4, Key::ArrowDown, 4}, {2, Key::ArrowUp, 1},
        {0, Key::ArrowUp, 0},   {2, Key::ArrowLeft, 2}, {2, Key::ArrowRight, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(combo::arrow_key_target(c.focused, 5, c.key), c.target);

    Headless gui;
    std::string selected = "de-DE";
    std::string search;
    ImRect box;
    bool down_taken = false;
    const auto draw = [&] {
        combo::locale_combo(gui.ctx(), "locale", selected, search, kOptions);
        box = GImGui->LastItemData.Rect;
        down_taken = lib_gui::key_used(gui.ctx(), Key::ArrowDown);
    };
    const auto open = [&] {
        gui.window_frame(draw);
        gui.click(box.GetCenter(), draw);
        gui.window_frame(draw);
        gui.press_key(Key::ArrowDown, draw);  // from the search field to the first entry
    };
    const auto press_down = [&] {
        lib_gui::testing::Input down;
        down.keys_down = {Key::ArrowDown};
        gui.window_frame(draw, down);
        const bool taken = down_taken;
        gui.window_frame(draw);
        return taken;
    };
    // Past the last entry the focus stays there; Space picks it.
    open();
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(press_down()) << i;  // the list takes the key
    gui.press_key(Key::Space, draw);
    EXPECT_EQ(selected, "zh-TW");  // the last by name
    gui.window_frame(draw);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);

    // Up stops at the first entry; Left and Right leave the focus where it is.
    open();
    gui.press_key(Key::ArrowDown, draw);
    for (int i = 0; i < 3; ++i) gui.press_key(Key::ArrowUp, draw);
    gui.press_key(Key::ArrowRight, draw);
    gui.press_key(Key::ArrowLeft, draw);
    gui.press_key(Key::Space, draw);
    EXPECT_EQ(selected, "fr-CH");  // the first by name
}

}  // namespace locale_combo_test
