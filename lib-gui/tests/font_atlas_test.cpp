#include <gtest/gtest.h>
#include <imgui.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/fonts/atlas.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/toolkit/fonts/scaled_font.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_utils/utf8.hpp"

namespace font_atlas_test {

using lib_gui::fonts::FontFamily;
using lib_gui::fonts::FontId;
using F = lib_gui::fonts::UniversalFallbackFont;

namespace {

bool has_glyph(ImFont* font, char32_t c) {
    return font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
}

}  // namespace

TEST(FontAtlas, OneFontPerFamilyAndSizeWithTheSourcesMergedInOrder) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    lib_gui::fonts::install_fonts(ctx, {}, {});
    ctx.fonts().note_characters(std::vector<char32_t>{U'\u270B'});
    gui.frame({});

    // The text styles' fonts: body and button share one.
    EXPECT_TRUE(ctx.fonts().has_font(FontId{14.0f, FontFamily::proportional()}));
    EXPECT_TRUE(ctx.fonts().has_font(FontId{11.0f, FontFamily::proportional()}));
    EXPECT_TRUE(ctx.fonts().has_font(FontId{13.0f, FontFamily::monospace()}));
    EXPECT_TRUE(ctx.fonts().has_font(FontId{18.0f, FontFamily::named("Inter Bold")}));
    ImFont* body = ctx.font(lib_gui::fonts::TextStyle::Body);
    EXPECT_EQ(body, ImGui::GetIO().FontDefault);
    EXPECT_FLOAT_EQ(body->FontSize, 14.0f);
    // Latin from Inter, the raised hand from the symbols face merged behind it.
    EXPECT_TRUE(has_glyph(body, U'A'));
    EXPECT_TRUE(has_glyph(body, U'\u270B'));
    EXPECT_GE(body->ConfigDataCount, 2);
    EXPECT_STREQ(body->ConfigData[0].Name, "Inter Proportional 14");

    // The atlas reads the shared bytes in place and never frees them.
    for (const ImFontConfig& config : ImGui::GetIO().Fonts->ConfigData) {
        EXPECT_FALSE(config.FontDataOwnedByAtlas);
    }
    EXPECT_EQ(ImGui::GetIO().Fonts->ConfigData[0].FontData,
              static_cast<const void*>(lib_gui::fonts::inter_regular().bytes.data()));
}

TEST(FontAtlas, HoldsOnlyTheCharactersNeeded) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    lib_gui::fonts::install_fonts(ctx, {}, std::vector{F::SC});
    gui.frame({});
    ImFont* body = ctx.font(lib_gui::fonts::TextStyle::Body);
    // The Chinese face is installed, but none of its characters has been asked for.
    EXPECT_FALSE(has_glyph(body, U'中'));
    const int glyphs_before = body->Glyphs.Size;
    EXPECT_LT(glyphs_before, 400);

    // A text shown in a frame marks the atlas; the next frame has the glyphs.
    gui.window_frame([&] {
        lib_gui::Painter(ctx).text({10, 10}, {}, "中文 ok", lib_gui::GuiColor::from_rgb(0, 0, 0));
    });
    EXPECT_TRUE(ctx.fonts().needs_rebuild());
    EXPECT_TRUE(ctx.repaint()->deadline());
    gui.frame({});
    body = ctx.font(lib_gui::fonts::TextStyle::Body);
    EXPECT_TRUE(has_glyph(body, U'中'));
    EXPECT_TRUE(has_glyph(body, U'文'));
    EXPECT_EQ(body->Glyphs.Size, glyphs_before + 2);
    EXPECT_FALSE(ctx.fonts().needs_rebuild());

    // Characters above U+FFFF are the text renderer's: never noted.
    ctx.note_text("\U0001F5C1");
    EXPECT_FALSE(ctx.fonts().needs_rebuild());
}

TEST(FontAtlas, InvisibleCharactersTakeNoRoom) {
    lib_gui::testing::Headless gui;
    gui.frame({});
    ImFont* body = gui.ctx().font(lib_gui::fonts::TextStyle::Body);
    const auto width = [&](const char* text) { return body->CalcTextSizeA(14.0f, FLT_MAX, 0.0f, text).x; };
    // Isolation marks around a placeable, a zero-width joiner, a variation selector.
    EXPECT_EQ(width("\u2068L1\u2069 a\u200Db\uFE0F"), width("L1 ab"));
    // White space without a glyph of its own is as wide as the space.
    EXPECT_EQ(width("a\u3000b"), width("a b"));
}

TEST(FontAtlas, FontsOfOtherSizesAreAddedAtTheNextBuild) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    lib_gui::fonts::install_fonts(ctx, {}, {});
    gui.frame({});
    const FontId universal_body{14.0f, FontFamily::named("Universal Text")};
    const FontId big{30.0f, FontFamily::proportional()};
    EXPECT_FALSE(ctx.fonts().has_font(universal_body));
    ImFont* stand_in = ctx.font(big);
    ASSERT_NE(stand_in, nullptr);
    EXPECT_FLOAT_EQ(stand_in->FontSize, 14.0f);  // the nearest proportional size
    ctx.font(universal_body);
    EXPECT_TRUE(ctx.fonts().needs_rebuild());
    gui.frame({});
    EXPECT_FLOAT_EQ(ctx.font(big)->FontSize, 30.0f);
    EXPECT_TRUE(ctx.fonts().has_font(universal_body));
}

// A family's fonts for text drawn at any size: baked at every size of the series at the
// next build, the glyph images for a size from the smallest bake at or above it, and the
// smaller bakes holding the characters of scaled texts but not those of other texts.
TEST(FontAtlas, ScaledFontsAreBakedAtEverySizeWithTheCharactersOfScaledTexts) {
    using lib_gui::fonts::kScaledFontSizes;
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    lib_gui::fonts::install_fonts(ctx, std::vector{F::SC}, {});
    const FontFamily universal = FontFamily::named("Universal Text");
    ctx.note_text("中");
    gui.frame({});
    const lib_gui::fonts::ScaledFont before = ctx.fonts().scaled_font(universal);
    EXPECT_TRUE(ctx.fonts().needs_rebuild());
    for (ImFont* bake : before.bakes) EXPECT_EQ(bake, nullptr);
    EXPECT_EQ(before.images_for(5.0f), before.layout);  // the stand-in until the build

    gui.frame({});
    const lib_gui::fonts::ScaledFont fonts = ctx.fonts().scaled_font(universal);
    ASSERT_NE(fonts.layout, nullptr);
    EXPECT_FLOAT_EQ(fonts.layout->FontSize, kScaledFontSizes.front());
    for (std::size_t i = 1; i < kScaledFontSizes.size(); ++i) {
        ASSERT_NE(fonts.bakes[i], nullptr) << kScaledFontSizes[i];
        EXPECT_FLOAT_EQ(fonts.bakes[i]->FontSize, kScaledFontSizes[i]);
    }
    const std::pair<float, float> chosen[] = {{3.0f, 5.0f},  {5.0f, 5.0f},   {5.5f, 7.0f},   {12.0f, 12.0f},
                                              {12.5f, 24.0f}, {30.0f, 48.0f}, {100.0f, 48.0f}};
    for (const auto& [size, bake] : chosen) EXPECT_FLOAT_EQ(fonts.images_for(size)->FontSize, bake) << size;

    // The character of a text shown elsewhere is only in the layout font.
    const auto smallest = [&] { return ctx.fonts().scaled_font(universal).bakes.back(); };
    EXPECT_TRUE(has_glyph(fonts.layout, U'中'));
    EXPECT_FALSE(has_glyph(smallest(), U'中'));
    ctx.fonts().note_scaled_text("文 ok");
    EXPECT_TRUE(ctx.fonts().needs_rebuild());
    gui.frame({});
    EXPECT_TRUE(has_glyph(smallest(), U'文'));
    EXPECT_TRUE(has_glyph(ctx.fonts().scaled_font(universal).layout, U'文'));
    EXPECT_FALSE(has_glyph(smallest(), U'中'));
}

TEST(FontAtlas, ATextureTooLargeDropsTheCharactersOfShownTexts) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    lib_gui::fonts::install_fonts(ctx, {}, std::vector{F::SC});
    gui.frame({});
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const int base_height = atlas.TexHeight;
    const int base_width = atlas.TexWidth;

    std::string many;
    for (char32_t c = 0x4E00; c < 0x4E00 + 1000; ++c) lib_utils::append_utf8(many, c);
    ctx.note_text(many);
    const auto outcome =
        ctx.fonts().build(atlas, static_cast<std::uint32_t>(std::max(base_width, base_height)));
    EXPECT_TRUE(outcome.dropped_text_characters);
    EXPECT_LE(outcome.height, std::max(base_width, base_height));
    EXPECT_FALSE(ctx.fonts().is_noted(0x4E00));
    // Refused characters are not taken again, so the atlas does not rebuild each frame.
    ctx.note_text(many);
    EXPECT_FALSE(ctx.fonts().needs_rebuild());
}

}  // namespace font_atlas_test
