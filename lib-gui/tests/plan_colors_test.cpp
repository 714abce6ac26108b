/*
 * Checks the plan painter's colour and stroke arithmetic against tables of inputs and expected
 * results, without a window or a draw list. Colours must match to the byte, while widths and fade
 * factors are compared as floats. The tests share no state, so a change to one formula touches the
 * rows of its own test, whose expected values then have to be worked out again.
 */
#include "lib_gui/plan/painter/plan_colors.hpp"

#include <gtest/gtest.h>

namespace plan_colors_test {

using lib_gui::GuiColor;
using namespace lib_gui::plan::painter;

TEST(PlanColors, SegmentWeightTintsColorPp) {
    struct Case {
        float weight;
        std::array<std::uint8_t, 4> rgba;
    };
    const lib_geometry::Color32 color_pp{120, 220, 140, 255};
    // Weight 3 lies halfway between 1 and 5, yet its red is 94 where the mean of 120 and 71 is
    // 95.5, so a plain mix of the two end colours fails that row.
    const Case cases[] = {
        {1.0f, {120, 220, 140, 255}},  // neutral: the colour itself
        {5.0f, {71, 190, 95, 255}},    // full weight: darker, more saturated
        {9.0f, {71, 190, 95, 255}},    // beyond 5 stays at the full tint
        {3.0f, {94, 206, 117, 255}},
        {0.25f, {189, 242, 200, 255}},  // lightest: paler and brighter
        {0.0f, {189, 242, 200, 255}},
        {0.5f, {164, 235, 179, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(segment_weight_tint(color_pp, c.weight).rgba, c.rgba) << c.weight;
}

TEST(PlanColors, SegmentTintKeepsTransparencyAndPremultipliesTranslucentColours) {
    EXPECT_EQ(segment_weight_tint({120, 220, 140, 0}, 5.0f), GuiColor::transparent());
    // Weight 1 leaves the straight channels; alpha 128 premultiplies them.
    EXPECT_EQ(segment_weight_tint({200, 100, 50, 128}, 1.0f), GuiColor::from_rgba_unmultiplied(200, 100, 50, 128));
}

TEST(PlanColors, HighlightBrightensPremultipliedChannelsAndMakesOpaque) {
    struct Case {
        GuiColor in;
        GuiColor out;
    };
    // Each channel is multiplied by 1.5, cut to a whole number and capped: 3 gives 4.5 and so 4,
    // 171 gives 256.5 and so 255.
    const Case cases[] = {
        {GuiColor::from_rgb(100, 100, 100), GuiColor::from_rgb(150, 150, 150)},
        {GuiColor::from_rgb(200, 200, 200), GuiColor::from_rgb(255, 255, 255)},
        {GuiColor::from_rgb(1, 3, 171), GuiColor::from_rgb(1, 4, 255)},  // truncated, capped
        {GuiColor::transparent(), GuiColor::from_rgb(0, 0, 0)},          // a hidden line turns black, opaque
    };
    for (const Case& c : cases) EXPECT_EQ(brightened(c.in), c.out);
}

TEST(PlanColors, SelectionStrokesKeepAMinimumWidth) {
    struct Case {
        float width;
        float outer;
        float inner;
    };
    // The strokes are 3.2 and 1.3 times the width except on thin lines: 0.2 would give 0.64 and
    // 0.26, but the minimums make them 2.2 and 1.0.
    const Case cases[] = {{0.2f, 2.2f, 1.0f}, {1.0f, 3.2f, 1.3f}, {10.0f, 32.0f, 13.0f}};
    for (const Case& c : cases) {
        const auto strokes = selection_strokes(c.width);
        EXPECT_FLOAT_EQ(strokes[0].width, c.outer);
        EXPECT_FLOAT_EQ(strokes[1].width, c.inner);
        EXPECT_FLOAT_EQ(strokes[2].width, c.inner);
    }
    const auto strokes = selection_strokes(1.0f);
    EXPECT_EQ(strokes[0].color, GuiColor::from_rgba_unmultiplied(255, 255, 255, 90));
    EXPECT_EQ(strokes[1].color, GuiColor::from_rgba_unmultiplied(0, 0, 0, 220));
    EXPECT_EQ(strokes[2].color, GuiColor::from_rgba_unmultiplied(255, 255, 255, 220));
}

TEST(PlanColors, DestinationGroupFillFollowsSaturationAndAlpha) {
    struct Case {
        float saturation;
        std::uint8_t alpha;
        GuiColor expected;
    };
    // The luma is 0.2126 * 26 + 0.7152 * 61 + 0.0722 * 207, about 64, and saturation moves each
    // channel from there towards the colour: at 0.35 blue is 64 + 0.35 * (207 - 64), about 114.
    const Case cases[] = {
        {0.0f, 255, GuiColor::from_rgb(64, 64, 64)},  // the grey of its luma
        {1.0f, 255, GuiColor::from_rgb(26, 61, 207)},
        {0.35f, 255, GuiColor::from_rgb(51, 63, 114)},
        {7.0f, 255, GuiColor::from_rgb(26, 61, 207)},  // clamped to 1
        {1.0f, 0, GuiColor::transparent()},
        {0.0f, 80, GuiColor::from_rgba_unmultiplied(64, 64, 64, 80)},
    };
    for (const Case& c : cases) {
        lib_settings::style::StyleSettings style;
        style.destination_group_color = {26, 61, 207, 255};
        style.destination_group_saturation_top = c.saturation;
        style.destination_group_alpha = c.alpha;
        EXPECT_EQ(destination_group_fill(style), c.expected) << c.saturation << " " << int(c.alpha);
    }
}

TEST(PlanColors, PulseFadesEveryChannelWithTime) {
    struct Case {
        float t;
        float peak;
        float factor;
    };
    // The factor is (1 - t) * peak / 255, so a peak of 150 at half time leaves 75 / 255.
    const Case cases[] = {{0.0f, 180.0f, 180.0f / 255.0f}, {1.0f, 180.0f, 0.0f}, {0.5f, 150.0f, 75.0f / 255.0f},
                          {0.5f, 190.0f, 95.0f / 255.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(pulse_alpha_factor(c.t, c.peak), c.factor);
    // Alpha fades along with the premultiplied channels, and 127.5 rounds up to 128.
    EXPECT_EQ(faded(GuiColor::from_rgb(200, 100, 0), 0.5f), GuiColor::from_premultiplied(100, 50, 0, 128));
}

}  // namespace plan_colors_test
