// The universal text widgets: what they allocate, where the texture goes, how the
// toolkit fallback lays texts out, and the renderers shared under GUI-memory ids.
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <set>
#include <vector>

#include "lib_gui/testing/fake_texture_backend.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/shapes.hpp"

namespace universal_text_widgets_test {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::GuiColor;
using lib_gui::Id;
using lib_gui::Response;
using lib_gui::Sense;
using lib_gui::testing::Headless;
using lib_gui::text::UniversalText;
using lib_gui::text::WrapMode;
using enum lib_gui::fonts::UniversalFallbackFont;
namespace text = lib_gui::text;

namespace {

constexpr const char* kArabic = "مخرج الطوارئ";
constexpr const char* kLatin = "Emergency exit towards the car park";

struct GuiWithTextures {
    std::set<std::uint64_t> live;
    Headless gui;
    GuiWithTextures() {
        gui.ctx().set_texture_backend(std::make_unique<lib_gui::test_help::FakeTextures>(live, 4096));
    }
    lib_gui::Context& ctx() { return gui.ctx(); }
};

// The texture coordinates of the last rectangle drawn in the current window.
Rect last_uv() {
    const ImDrawList* list = ImGui::GetWindowDrawList();
    const ImDrawVert* v = list->VtxBuffer.Data + list->VtxBuffer.Size - 4;
    return Rect{Pos2{v[0].uv.x, v[0].uv.y}, Pos2{v[2].uv.x, v[2].uv.y}};
}

// Where the last rectangle drawn in the current window lies.
Rect last_quad() {
    const ImDrawList* list = ImGui::GetWindowDrawList();
    const ImDrawVert* v = list->VtxBuffer.Data + list->VtxBuffer.Size - 4;
    return Rect{Pos2{v[0].pos.x, v[0].pos.y}, Pos2{v[2].pos.x, v[2].pos.y}};
}

}  // namespace

TEST(UniversalTextWidgets, FontIdsOfTheUniversalFamily) {
    Headless gui;
    const auto body = text::universal_font_id(gui.ctx(), lib_gui::fonts::TextStyle::Body);
    EXPECT_EQ(body.family, lib_gui::fonts::FontFamily::named("Universal Text"));
    EXPECT_EQ(body.size, gui.ctx().style().font(lib_gui::fonts::TextStyle::Body).size);
    EXPECT_EQ(lib_gui::bidi_text::universal_font_id(11.0f).size, 11.0f);
}

TEST(UniversalTextWidgets, SharedRenderersLiveUnderTheirIdsAndUploadThroughTheRegistry) {
    GuiWithTextures t;
    lib_gui::Context& ctx = t.ctx();
    const Id inspector = Id::from_text("sign_inspector_bidi_renderer");
    const Id schedule = Id::from_text("message_schedule_bidi_renderer");
    EXPECT_EQ(&text::shared_bidi_text_renderer(ctx, inspector), &text::shared_bidi_text_renderer(ctx, inspector));
    EXPECT_NE(&text::shared_bidi_text_renderer(ctx, inspector), &text::shared_bidi_text_renderer(ctx, schedule));

    const UniversalText arabic{text::universal_font_id(14.0f), kArabic, {}, GuiColor::from_rgb(250, 250, 250)};
    Response shown;
    const auto draw = [&] { shown = text::show_universal_text_with_shared_renderer(ctx, inspector, arabic, 400.0f, Sense::hover()); };
    t.gui.window_frame(draw);
    const std::size_t with_text = ctx.textures()->live_count();
    t.gui.window_frame(draw);
    EXPECT_EQ(ctx.textures()->live_count(), with_text);  // drawn again from the cache
    EXPECT_EQ(text::shared_bidi_text_renderer(ctx, inspector).texture_count(), 1u);
    EXPECT_EQ(text::shared_bidi_text_renderer(ctx, schedule).texture_count(), 0u);
    // An Arabic text is narrower than the box: the allocation is the texture's width.
    EXPECT_EQ(shown.rect.width(), 400.0f);
    EXPECT_GT(shown.rect.height(), 1.0f);

    // Dropping the GUI memory drops the renderer with its textures.
    ctx.reset_project_ui();
    t.gui.window_frame({});  // released textures are freed between frames
    EXPECT_EQ(ctx.textures()->live_count(), with_text - 1);
    EXPECT_EQ(text::shared_bidi_text_renderer(ctx, inspector).texture_count(), 0u);
}

TEST(UniversalTextWidgets, WithoutATextureRegistryTextsFallBackToTheToolkit) {
    Headless gui;
    const UniversalText arabic{text::universal_font_id(14.0f), kArabic, {}, GuiColor::from_rgb(0, 0, 0)};
    Response shown;
    gui.window_frame([&] {
        shown = text::show_universal_text_with_shared_renderer(gui.ctx(), Id::from_text("r"), arabic, 400.0f,
                                                               Sense::hover());
    });
    // Laid out by the toolkit: one row of the font's height, no texture. The renderer
    // keeps its refusal (no texture can be made) and laid nothing out.
    EXPECT_EQ(shown.rect.height(), 14.0f);
    const auto& renderer = text::shared_bidi_text_renderer(gui.ctx(), Id::from_text("r"));
    EXPECT_EQ(renderer.texture_count(), 1u);
    EXPECT_EQ(renderer.font_system_count(), 0u);
}

TEST(UniversalTextWidgets, AllocatedSizes) {
    GuiWithTextures t;
    lib_gui::Context& ctx = t.ctx();
    const auto font = text::universal_font_id(14.0f);
    struct Case {
        const char* label;
        const char* text;
        float max_width;
        WrapMode wrap;
        float min_w, max_w, min_h, max_h;
    };
    const Case cases[] = {
        // A texture is at most max(max_width, 1) wide: exactly 1 for a width of 0.
        {"texture, no width", kArabic, 0.0f, WrapMode::Extend, 1.0f, 1.0f, 1.0f, 100.0f},
        {"toolkit, no width", kLatin, 0.0f, WrapMode::Extend, 0.0f, 1.0f, 1.0f, 100.0f},
        {"empty", "", 300.0f, WrapMode::Extend, 0.0f, 0.0f, 14.0f, 14.0f},
        {"one line", kLatin, 1000.0f, WrapMode::Extend, 100.0f, 400.0f, 14.0f, 14.0f},
        {"extended, capped", kLatin, 60.0f, WrapMode::Extend, 60.0f, 60.0f, 14.0f, 14.0f},
        {"wrapped", kLatin, 90.0f, WrapMode::Wrap, 30.0f, 90.0f, 28.0f, 100.0f},
        {"truncated", kLatin, 90.0f, WrapMode::Truncate, 30.0f, 90.0f, 14.0f, 14.0f},
    };
    for (const Case& c : cases) {
        Response shown;
        const UniversalText label{font, c.text, {}, GuiColor::from_rgb(0, 0, 0), c.wrap};
        t.gui.window_frame([&] {
            shown = text::show_universal_text_with_shared_renderer(ctx, Id::from_text("sizes"), label, c.max_width,
                                                                   Sense::click_only());
        });
        EXPECT_GE(shown.rect.width(), c.min_w) << c.label;
        EXPECT_LE(shown.rect.width(), c.max_w) << c.label;
        EXPECT_GE(shown.rect.height(), c.min_h) << c.label;
        EXPECT_LE(shown.rect.height(), c.max_h) << c.label;
    }
}

TEST(UniversalTextWidgets, TexturesAreCroppedNeverScaled) {
    GuiWithTextures t;
    lib_gui::Context& ctx = t.ctx();
    const UniversalText arabic{text::universal_font_id(14.0f), kArabic, {}, GuiColor::from_rgb(0, 0, 0)};
    Rect uv, quad;
    std::optional<text::BidiTextTexture> rendered;
    t.gui.window_frame([&] {
        // A rectangle 5 points high, lower than the texture's box: the box's bottom is
        // cut off, and nothing is painted outside the rectangle.
        const Rect rect{Pos2{10, 10}, Pos2{310, 15}};
        text::paint_universal_text_with_shared_renderer(ctx, Id::from_text("crop"), arabic, rect);
        uv = last_uv();
        quad = last_quad();
        auto& renderer = text::shared_bidi_text_renderer(ctx, Id::from_text("crop"));
        rendered = *text::render_universal_bidi_text_if_needed(ctx, renderer, arabic, 300.0f).value();
        EXPECT_EQ(quad, rect);
    });
    ASSERT_TRUE(rendered.has_value());
    // The box starts below the overhang above it.
    const float image_h = rendered->overhang_top + rendered->size.y + rendered->overhang_bottom;
    EXPECT_EQ(uv.min, (Pos2{0.0f, rendered->overhang_top / image_h}));
    EXPECT_EQ(uv.max.x, 1.0f);
    EXPECT_FLOAT_EQ(uv.max.y, (rendered->overhang_top + 5.0f) / image_h);

    text::BidiTextTexture texture;
    texture.size = Vec2{200.0f, 20.0f};
    struct Case {
        Vec2 rect;
        Pos2 uv_max;
    };
    for (const Case& c : {Case{{100, 10}, {0.5f, 0.5f}}, Case{{400, 40}, {1.0f, 1.0f}}, Case{{-5, 0}, {0.0f, 0.0f}}}) {
        EXPECT_EQ(text::bidi_text_uv(texture, c.rect).max, c.uv_max) << c.rect.x << " x " << c.rect.y;
    }
    // With rows beyond the box: a cropped box shows its own rows only; a whole one the
    // overhangs too.
    texture.overhang_top = 2.0f;
    texture.overhang_bottom = 3.0f;
    EXPECT_EQ(text::bidi_text_uv(texture, {100, 10}), (Rect{Pos2{0.0f, 2.0f / 25.0f}, Pos2{0.5f, 12.0f / 25.0f}}));
    EXPECT_EQ(text::bidi_text_uv(texture, {100, 20}), (Rect{Pos2{0.0f, 0.0f}, Pos2{0.5f, 1.0f}}));
    const Rect box{Pos2{10, 10}, Pos2{110, 30}};
    EXPECT_EQ(text::bidi_text_image_rect(texture, box), (Rect{Pos2{10, 8}, Pos2{110, 33}}));
    EXPECT_EQ(text::bidi_text_image_rect(texture, Rect{Pos2{10, 10}, Pos2{110, 20}}), (Rect{Pos2{10, 10}, Pos2{110, 20}}));
}

TEST(UniversalTextWidgets, TexturesReachPastTheirBoxWithoutMovingTheText) {
    // The layout gets the line's box; the texture is painted over it, reaching past it
    // by its overhangs, so ink beyond the box is drawn where the glyphs are.
    GuiWithTextures t;
    lib_gui::Context& ctx = t.ctx();
    const UniversalText arabic{text::universal_font_id(14.0f), "مخرج الطوارئ — المصاعد والسلالم", {},
                               GuiColor::from_rgb(0, 0, 0)};
    auto& renderer = text::shared_bidi_text_renderer(ctx, Id::from_text("reach"));
    Response shown;
    Rect quad, uv, left_quad, left_uv, painted_quad;
    std::optional<text::BidiTextTexture> texture;
    t.gui.window_frame([&] {
        texture = *text::render_universal_bidi_text_if_needed(ctx, renderer, arabic, 400.0f).value();
        shown = text::show_universal_text_with_shared_renderer(ctx, Id::from_text("reach"), arabic, 400.0f,
                                                               Sense::hover());
        quad = last_quad();
        uv = last_uv();
        const Response left = text::show_bidi_text_left_aligned(ctx, *texture, 400.0f);
        left_quad = last_quad();
        left_uv = last_uv();
        EXPECT_EQ(left.rect.height(), 14.0f);
        EXPECT_EQ(left_quad.min.y, left.rect.min.y - texture->overhang_top);
        EXPECT_EQ(left_quad.max.y, left.rect.max.y + texture->overhang_bottom);
        // Painted into a taller rectangle: vertically centred, the overhangs around.
        text::paint_universal_text_with_shared_renderer(ctx, Id::from_text("reach"), arabic,
                                                        Rect{Pos2{0, 100}, Pos2{400, 140}});
        painted_quad = last_quad();
    });
    ASSERT_TRUE(texture.has_value());
    EXPECT_GT(texture->overhang_top + texture->overhang_bottom, 0.0f);
    EXPECT_EQ(shown.rect.height(), 14.0f);  // the line's height, as the toolkit's text
    EXPECT_EQ(quad, (Rect{Pos2{shown.rect.min.x, shown.rect.min.y - texture->overhang_top},
                          Pos2{shown.rect.max.x, shown.rect.max.y + texture->overhang_bottom}}));
    EXPECT_EQ(uv, (Rect{Pos2{0.0f, 0.0f}, Pos2{1.0f, 1.0f}}));
    EXPECT_EQ(left_uv.min.y, 0.0f);
    EXPECT_EQ(left_uv.max.y, 1.0f);
    EXPECT_EQ(painted_quad, (Rect{Pos2{0.0f, 113.0f - texture->overhang_top}, Pos2{400.0f, 127.0f + texture->overhang_bottom}}));
}

TEST(UniversalTextWidgets, LeftAlignedTextsStartAtTheirInk) {
    text::BidiTextTexture texture;
    texture.size = Vec2{100.0f, 20.0f};
    texture.content_size = Vec2{80.0f, 16.0f};
    texture.ink_left = 30.0f;
    struct Case {
        float max_width;
        Vec2 size;
        Rect uv;
    };
    const Case cases[] = {
        {200.0f, {50.0f, 16.0f}, Rect{Pos2{0.3f, 0.0f}, Pos2{0.8f, 0.8f}}},
        {10.0f, {10.0f, 16.0f}, Rect{Pos2{0.3f, 0.0f}, Pos2{0.4f, 0.8f}}},
        {0.0f, {1.0f, 16.0f}, Rect{Pos2{0.3f, 0.0f}, Pos2{0.31f, 0.8f}}},
    };
    for (const Case& c : cases) {
        const auto shown = text::left_aligned_bidi_text(texture, c.max_width);
        EXPECT_EQ(shown.size, c.size) << c.max_width;
        EXPECT_FLOAT_EQ(shown.uv.min.x, c.uv.min.x) << c.max_width;
        EXPECT_FLOAT_EQ(shown.uv.max.x, c.uv.max.x) << c.max_width;
        EXPECT_FLOAT_EQ(shown.uv.max.y, c.uv.max.y) << c.max_width;
    }

    // A rendered right-to-left text in a wide box: shown from its ink, not the box's edge.
    GuiWithTextures t;
    auto& renderer = text::shared_bidi_text_renderer(t.ctx(), Id::from_text("left"));
    Response shown;
    t.gui.window_frame([&] {
        const UniversalText arabic{text::universal_font_id(14.0f), kArabic, {}, GuiColor::from_rgb(0, 0, 0)};
        auto rendered = text::render_universal_bidi_text_if_needed(t.ctx(), renderer, arabic, 600.0f);
        ASSERT_TRUE(rendered && *rendered);
        EXPECT_GT((*rendered)->ink_left, 100.0f);
        shown = text::show_bidi_text_left_aligned(t.ctx(), **rendered, 600.0f);
        EXPECT_FLOAT_EQ(shown.rect.width(), (*rendered)->content_size.x - (*rendered)->ink_left);
    });
}

TEST(UniversalTextWidgets, TruncationEndsWithAnEllipsis) {
    Headless gui;
    gui.window_frame([&] {
        lib_gui::Context& ctx = gui.ctx();
        const auto font = text::universal_font_id(14.0f);
        EXPECT_EQ(text::truncate_to_width(ctx, font, "Exit", 200.0f), "Exit");
        const std::string cut = text::truncate_to_width(ctx, font, kLatin, 90.0f);
        EXPECT_TRUE(cut.ends_with("\u2026")) << cut;
        EXPECT_TRUE(std::string(kLatin).starts_with(cut.substr(0, cut.size() - 3))) << cut;
        EXPECT_LE(lib_gui::text_size(ctx, font, cut).x, 90.0f);
        // Only the first line is shown, marked as cut.
        EXPECT_EQ(text::truncate_to_width(ctx, font, "Exit\nSortie", 200.0f), "Exit\u2026");
        // No room at all: the ellipsis alone.
        EXPECT_EQ(text::truncate_to_width(ctx, font, "Exit", 0.0f), "\u2026");
    });
}

}  // namespace universal_text_widgets_test
