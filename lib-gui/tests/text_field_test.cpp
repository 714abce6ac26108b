/*
 * Checks that a text field's limit counts characters rather than bytes, and that the field reports
 * edits and loss of focus in the right frame. The counting and limiting functions are called
 * directly, then a whole field is driven frame by frame in a headless GUI. There the text and the
 * last response live outside the draw callback, so they carry over between frames.
 */
#include "lib_gui/toolkit/widgets/text_field.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "lib_gui/testing/headless.hpp"

namespace text_field_test {

namespace {

using lib_gui::testing::Headless;
using lib_gui::testing::Input;
using lib_gui::widgets::TextField;

TEST(TextFieldLimits, CountCharactersNotBytes) {
    EXPECT_EQ(lib_gui::widgets::char_count(""), 0u);
    EXPECT_EQ(lib_gui::widgets::char_count("abc"), 3u);
    EXPECT_EQ(lib_gui::widgets::char_count("Façade"), 6u);
    EXPECT_EQ(lib_gui::widgets::char_count("出口→"), 3u);
    EXPECT_EQ(lib_gui::widgets::char_count("a\xff" "b"), 3u);  // a stray byte is one

    // An edit that goes over the limit is dropped whole and the text before it is kept. Only when
    // that text was itself too long is the result cut to max characters.
    struct Case {
        const char* before;
        const char* edited;
        std::size_t max;
        const char* kept;
    };
    const Case cases[] = {
        {"ab", "abc", 3, "abc"},
        {"abc", "abcd", 3, "abc"},      // the fourth is refused
        {"abc", "aXbc", 3, "abc"},      // also in the middle
        {"éé", "ééé", 3, "ééé"},        // six bytes, three characters
        {"ééé", "éééé", 3, "ééé"},
        {"abcdef", "abcdefg", 3, "abc"},  // already too long: cut
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_gui::widgets::limit_edit(c.before, c.edited, c.max), c.kept) << c.edited;
    }
}

TEST(TextField, TypingStopsAtTheLimitAndLeavingIsSeen) {
    Headless gui;
    std::string text = "1234567890123456789";  // 19 characters
    lib_gui::Response response;
    ImVec2 at;
    const auto draw = [&] {
        response = TextField{.id_label = "##suffix", .text = text, .max_chars = 20, .width = 200.0f}.ui(gui.ctx());
        at = ImVec2(response.rect.min.x + 5, response.rect.min.y + 5);
    };
    // The first frame only lays the field out. It has to come before the click, because draw fills
    // in `at` from the response.
    gui.window_frame(draw);
    gui.click(at, draw);  // the cursor goes to the start
    Input typed;
    typed.typed = "x";
    gui.window_frame(draw, typed);
    EXPECT_TRUE(response.changed);
    EXPECT_EQ(text, "x1234567890123456789");
    // The text now has exactly 20 characters, so a further one is refused and must not be reported
    // as a change.
    typed.typed = "y";
    gui.window_frame(draw, typed);
    EXPECT_FALSE(response.changed);
    EXPECT_EQ(text, "x1234567890123456789");

    // Leaving the field is seen in the frame it happens.
    gui.window_frame(draw, Input{ImVec2(700, 700), true});
    // The flag holds for a single frame: pressing the mouse far from the field sets it, and the
    // next frame clears it.
    EXPECT_TRUE(response.lost_focus);
    gui.window_frame(draw, Input{ImVec2(700, 700), false});
    EXPECT_FALSE(response.lost_focus);
}

}  // namespace

}  // namespace text_field_test
