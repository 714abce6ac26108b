// The branded card's geometry: the start screen's card, insets and footer in narrow
// and wide panels, the About window's compact layout, and the part of the picture
// shown.

#include <gtest/gtest.h>
#include <imgui.h>

#include "lib_gui/testing/headless.hpp"

#include "lib_ovx/about.hpp"
#include "lib_ovx/branded_panel.hpp"
#include "lib_ovx/splash.hpp"

namespace start_screen_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;

// The panel starts at the origin, so the centre the tests expect is simply w / 2 and h / 2.
Rect area(float w, float h) { return Rect{Pos2{0.0f, 0.0f}, Pos2{w, h}}; }

// Each panel side less 24 is held between a smallest and a largest card: 600 gives 576, 2000 stops
// at 700, and 100 would give 76 but stays at 200. The 576 wide card is narrow and the 580 wide one
// is not, so these two rows hold the switch between the layouts in place.
TEST(StartScreen, CardLayoutFollowsThePanel) {
    struct Case {
        float w, h;
        float card_w, card_h;
        bool narrow;
        // The width kept for text, counted from the card's left edge: the whole card when narrow,
        // otherwise 0.43 of it, as 0.43 × 700 = 301.
        float column;
        float inset;
        float footer_h;
    };
    const Case cases[] = {
        {600.0f, 400.0f, 576.0f, 376.0f, true, 576.0f, 20.0f, 64.0f},
        {2000.0f, 1200.0f, 700.0f, 472.0f, false, 301.0f, 48.0f, 16.0f},
        {604.0f, 500.0f, 580.0f, 472.0f, false, 0.43f * 580.0f, 48.0f, 16.0f},
        // Smaller than the minimum card: it keeps 200 × 160 and overflows symmetrically.
        {100.0f, 100.0f, 200.0f, 160.0f, true, 200.0f, 20.0f, 64.0f},
    };
    // The panel width printed on a failure is what tells the cases apart, so a new case needs a
    // width of its own.
    for (const Case& c : cases) {
        const auto layout = lib_ovx::splash::splash_layout(area(c.w, c.h));
        EXPECT_FLOAT_EQ(layout.card.width(), c.card_w) << c.w;
        EXPECT_FLOAT_EQ(layout.card.height(), c.card_h) << c.w;
        EXPECT_FLOAT_EQ(layout.card.center().x, c.w / 2.0f) << c.w;
        EXPECT_FLOAT_EQ(layout.card.center().y, c.h / 2.0f) << c.w;
        EXPECT_EQ(layout.narrow, c.narrow) << c.w;
        EXPECT_FLOAT_EQ(layout.text_column, c.column) << c.w;
        EXPECT_FLOAT_EQ(layout.content.min.x, layout.card.min.x + c.inset) << c.w;
        EXPECT_FLOAT_EQ(layout.content.min.y, layout.card.min.y + c.inset) << c.w;
        // Traced for 2000 × 1200: the card spans x 650 to 1350 and y 364 to 836. The content then
        // runs from 650 + 48 = 698 to 650 + 301 - 8 = 943, the footer from 814 to 830, and the
        // content ends at 814 - 12 = 802.
        EXPECT_FLOAT_EQ(layout.content.max.x, layout.card.min.x + c.column - 8.0f) << c.w;
        EXPECT_FLOAT_EQ(layout.footer.height(), c.footer_h) << c.w;
        EXPECT_FLOAT_EQ(layout.footer.max.y, layout.card.max.y - 6.0f) << c.w;
        EXPECT_FLOAT_EQ(layout.content.max.y, layout.footer.min.y - 12.0f) << c.w;
        // Only the wide layout has room beside the text column, so a narrow card must answer with
        // no picture area at all.
        EXPECT_EQ(lib_ovx::branded_panel::picture_rect(layout.card).has_value(), !c.narrow) << c.w;
    }
}

// The left and bottom insets follow the compact flag, while the top inset follows the height: the
// 350 × 600 panel is compact and still gets 32 at the top, where the 220 high one gets 12.
TEST(AboutWindow, CompactAndWideLayouts) {
    struct Case {
        float w, h;
        float card_w, card_h;
        bool compact;
        float left, top, bottom;
    };
    const Case cases[] = {
        {400.0f, 220.0f, 376.0f, 196.0f, true, 20.0f, 12.0f, 40.0f},
        {2000.0f, 1200.0f, 700.0f, 472.0f, false, 48.0f, 32.0f, 56.0f},
        // Narrower than 360: compact though tall.
        {350.0f, 600.0f, 326.0f, 472.0f, true, 20.0f, 32.0f, 40.0f},
    };
    for (const Case& c : cases) {
        const auto layout = lib_ovx::about::about_layout(area(c.w, c.h));
        EXPECT_FLOAT_EQ(layout.card.width(), c.card_w) << c.w;
        EXPECT_FLOAT_EQ(layout.card.height(), c.card_h) << c.w;
        EXPECT_EQ(layout.compact, c.compact) << c.w;
        EXPECT_FLOAT_EQ(layout.left_inset, c.left) << c.w;
        EXPECT_FLOAT_EQ(layout.top_inset, c.top) << c.w;
        EXPECT_FLOAT_EQ(layout.text.max.y, layout.card.max.y - c.bottom) << c.w;
        // The box starts 26 from the card's right edge and is 18 wide, which leaves a margin of 8.
        EXPECT_FLOAT_EQ(layout.close_box.min.x, layout.card.max.x - 26.0f) << c.w;
        EXPECT_FLOAT_EQ(layout.close_box.width(), 18.0f) << c.w;
        EXPECT_FLOAT_EQ(layout.footer.min.y, layout.card.max.y - 32.0f) << c.w;
    }
}

TEST(AboutWindow, ClosesOnEscapeOrABackdropClickAndOnlyThen) {
    struct Case {
        const char* what;
        lib_gui::testing::Input input;
        bool closes;
    };
    lib_gui::testing::Input escape;
    escape.keys_down = {lib_gui::Key::Escape};
    const Case cases[] = {
        {"Escape", escape, true},
        {"a click on the backdrop", lib_gui::testing::Input(ImVec2(5.0f, 5.0f), true), true},
        {"a click on the card", lib_gui::testing::Input(ImVec2(640.0f, 400.0f), true), false},
        {"nothing", lib_gui::testing::Input(ImVec2(640.0f, 400.0f)), false},
    };
    for (const Case& c : cases) {
        // A fresh context and flag for each case keep a window closed by one input from affecting
        // the next.
        lib_gui::testing::Headless gui;
        bool show = true;
        const auto draw = [&] { lib_ovx::about::ui_show_about_window(gui.ctx(), show); };
        // These frames hold the pointer over the card with no button down, so the press in the
        // tested input is a new one. The assertion after them shows that drawing alone doesn't
        // close the window.
        for (int i = 0; i < 3; ++i) gui.frame(draw, lib_gui::testing::Input(ImVec2(640.0f, 400.0f)));
        ASSERT_TRUE(show) << c.what;
        gui.frame(draw, c.input);
        // One more frame with default input runs before the check, so the result counts whether
        // the window closes on the input's own frame or on the next.
        gui.frame(draw);
        EXPECT_EQ(!show, c.closes) << c.what;
    }
}

TEST(BrandedPanel, ThePictureCoversItsAreaFromItsRightHandPart) {
    // The width to height ratio at which the right-hand part, 0.43 to 1, fills an area without
    // cropping. Twice this ratio leaves half the height visible, 0.25 to 0.75; half of it leaves
    // half the width, 0.57 / 2 = 0.285.
    constexpr float k = 0.57f * 1041.0f / 705.0f;
    // Relatively wide: the full right-hand part, cropped top and bottom.
    Rect uv = lib_ovx::branded_panel::picture_uv(2.0f * k * 100.0f, 100.0f);
    EXPECT_FLOAT_EQ(uv.min.x, 0.43f);
    EXPECT_FLOAT_EQ(uv.max.x, 1.0f);
    EXPECT_FLOAT_EQ(uv.min.y, 0.25f);
    EXPECT_FLOAT_EQ(uv.max.y, 0.75f);
    // Relatively tall: full height, a narrower strip centred on 0.715.
    uv = lib_ovx::branded_panel::picture_uv(0.5f * k * 100.0f, 100.0f);
    EXPECT_FLOAT_EQ(uv.min.y, 0.0f);
    EXPECT_FLOAT_EQ(uv.max.y, 1.0f);
    // Width and centre are derived from the two edges, so a small rounding error is allowed here.
    EXPECT_NEAR(uv.width(), 0.285f, 1e-6f);
    EXPECT_NEAR(uv.center().x, 0.715f, 1e-6f);
}

}  // namespace

}  // namespace start_screen_test
