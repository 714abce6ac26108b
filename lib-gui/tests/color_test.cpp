#include "lib_gui/toolkit/color.hpp"

#include <gtest/gtest.h>
#include <cstdlib>
#include <imgui.h>

#include "lib_gui/toolkit/style.hpp"
#include "lib_gui/toolkit/widgets/toggle_button.hpp"

namespace color_test {

using lib_gui::GuiColor;

TEST(GuiColor, FromStraightChannels) {
    struct Case {
        std::array<std::uint8_t, 4> straight;
        std::array<std::uint8_t, 4> premultiplied;
    };
    const Case cases[] = {
        {{12, 12, 12, 180}, {8, 8, 8, 180}},  // 12 × 180 / 255 = 8.47
        {{255, 255, 255, 128}, {128, 128, 128, 128}},
        {{100, 200, 40, 255}, {100, 200, 40, 255}},  // opaque: unchanged
        {{100, 200, 40, 0}, {0, 0, 0, 0}},           // transparent: all zero
        {{20, 24, 34, 90}, {7, 8, 12, 90}},
    };
    for (const Case& c : cases) {
        const auto& s = c.straight;
        EXPECT_EQ(GuiColor::from_rgba_unmultiplied(s[0], s[1], s[2], s[3]).rgba, c.premultiplied)
            << int(s[0]) << "," << int(s[3]);
    }
}

TEST(GuiColor, DrawnWithStraightAlphaByTheToolkit) {
    // Half-transparent white: the toolkit gets white at alpha 128.
    EXPECT_EQ(GuiColor::from_premultiplied(128, 128, 128, 128).to_imgui(), IM_COL32(255, 255, 255, 128));
    EXPECT_EQ(GuiColor::from_premultiplied(0, 0, 0, 192).to_imgui(), IM_COL32(0, 0, 0, 192));
    EXPECT_EQ(GuiColor::from_rgb(1, 2, 3).to_imgui(), IM_COL32(1, 2, 3, 255));
    EXPECT_EQ(GuiColor::transparent().to_imgui(), 0u);
    // Unmultiplying never exceeds 255, even for colours brighter than their alpha.
    EXPECT_EQ(GuiColor::from_premultiplied(200, 10, 0, 100).to_rgba_unmultiplied(),
              (std::array<std::uint8_t, 4>{255, 26, 0, 100}));
    // The toolkit's packed form: straight channels, red in the low byte (90 is kept
    // premultiplied at alpha 200 as 71, which unmultiplies to 91).
    EXPECT_EQ(GuiColor::from_rgba_unmultiplied(90, 170, 255, 200).to_imgui(), 0xC8FFAA5Bu);
}

TEST(GuiColor, MultiplyingKeepsPremultipliedColours) {
    // Every channel, alpha included, times 0.35, rounded.
    EXPECT_EQ(GuiColor::from_premultiplied(0, 92, 128, 255).gamma_multiply(0.35f).rgba,
              (std::array<std::uint8_t, 4>{0, 32, 45, 89}));
    // Darkening to 80 % in linear light: 248 → 225 (not 198 as in gamma space).
    const GuiColor dark = GuiColor::from_rgb(248, 248, 248).multiply_rgb_in_linear_space(0.8f);
    EXPECT_EQ(dark.rgba, (std::array<std::uint8_t, 4>{225, 225, 225, 255}));
}

TEST(Theme, ToolkitStyleTakesTheVisualsConverted) {
    ImGuiStyle style;
    lib_gui::Style ours = lib_gui::Style::standard();
    ours.theme = lib_gui::Theme::Light;
    lib_gui::apply_style(ours, style);
    const lib_gui::Visuals& v = lib_gui::Visuals::light();
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_WindowBg]), v.window_fill.to_imgui());
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_ModalWindowDimBg]),
              v.modal_backdrop.to_imgui());
    EXPECT_EQ(style.ItemSpacing.y, 3.0f);
    // Body text 14 plus twice the vertical button padding: the standard height 18.
    EXPECT_EQ(ours.font(lib_gui::fonts::TextStyle::Body).size + 2.0f * style.FramePadding.y,
              ours.spacing.interact_size.y);
    EXPECT_TRUE(lib_gui::Visuals::of(lib_gui::Theme::Dark).dark_mode);
    EXPECT_FALSE(lib_gui::Visuals::of(lib_gui::Theme::Light).dark_mode);
}

// A toggle that is on has the fill of a chosen toolbar toggle (the toolkit's header
// colour: the selection fill) and stands out from one that is off, or hovered, in both
// themes (the dark theme's pressed button fill is a few levels of grey from its rest).
TEST(Theme, AToggleThatIsOnStandsOutInBothThemes) {
    const auto distance = [](lib_gui::GuiColor a, lib_gui::GuiColor b) {
        int sum = 0;
        for (std::size_t i = 0; i < 3; ++i) sum += std::abs(int{a.rgba[i]} - int{b.rgba[i]});
        return sum;
    };
    for (const lib_gui::Theme theme : {lib_gui::Theme::Dark, lib_gui::Theme::Light}) {
        ImGuiStyle style;
        lib_gui::Style ours = lib_gui::Style::standard();
        ours.theme = theme;
        lib_gui::apply_style(ours, style);
        const lib_gui::Visuals& v = lib_gui::Visuals::of(theme);
        const auto on = lib_gui::widgets::toggle_button_colors(v, true);
        const auto off = lib_gui::widgets::toggle_button_colors(v, false);
        const char* name = theme == lib_gui::Theme::Dark ? "dark" : "light";
        EXPECT_EQ(on.fill.to_imgui(), ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_Header])) << name;
        EXPECT_EQ(off.fill.to_imgui(), ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_Button])) << name;
        EXPECT_GE(distance(on.fill, off.fill), 96) << name;
        EXPECT_GE(distance(on.fill, off.hovered_fill), 96) << name;  // on is not mistaken for hovered
    }
}

}  // namespace color_test
