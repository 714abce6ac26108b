/*
 * A universal text is first offered to the bidirectional renderer; when no texture comes back,
 * because the toolkit can draw the text or because rendering failed, it is laid out and painted
 * through ImGui instead. The showing functions allocate a size taken from whichever result they
 * got and paint there, while the painting ones draw at a rectangle the caller already has.
 * Renderers are kept in the GUI memory by id. Texture coordinates and image rectangles come from
 * one computation of the visible rows, which keeps them in step.
 */
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/text/script_queries.hpp"

namespace lib_gui::text {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

constexpr std::string_view kEllipsis = "\u2026";

// Stands in for the texture registry when the context has none: every upload fails,
// so texts fall back to the toolkit.
class NoTextures final : public lib_res::TextureUploader {
public:
    lib_utils::Result<lib_res::TextureId> upload(std::string_view, const lib_utils::image::DynamicImage&) override {
        return lib_utils::fail("no texture registry is installed");
    }
    void release(lib_res::TextureId) override {}
    std::uint32_t max_texture_size() const override { return 0; }
};

// The toolkit's own layout of a text: what to draw, its size, and the width it
// wraps at (0: no wrapping).
struct ToolkitLayout {
    std::string text;
    Vec2 size;
    float wrap_width = 0.0f;
};

// Measures with the same font, size and wrap width that paint_layout later draws with, so the size
// found here is the size painted. Extend ignores the width; a negative width counts as 0, which
// leaves a truncated text that does not fit with only its ellipsis.
ToolkitLayout toolkit_layout(Context& ctx, const UniversalText& text, float max_width) {
    ToolkitLayout out;
    const float width = std::max(max_width, 0.0f);
    switch (text.wrap_mode) {
        case WrapMode::Extend: out.text = std::string(text.text); break;
        case WrapMode::Wrap:
            out.text = std::string(text.text);
            // The toolkit takes a wrap width of 0 as "no wrapping".
            out.wrap_width = std::max(width, 1.0f);
            break;
        case WrapMode::Truncate: out.text = truncate_to_width(ctx, text.font_id, text.text, width); break;
    }
    ImFont* font = ctx.font(text.font_id);
    ctx.note_text(out.text);
    // An empty text is one empty row high.
    const ImVec2 extent = font->CalcTextSizeA(text.font_id.size, FLT_MAX, out.wrap_width, out.text.data(),
                                              out.text.data() + out.text.size());
    out.size = Vec2{extent.x, extent.y};
    return out;
}

// Draws a laid-out text left-aligned and vertically centred in `rect`.
void paint_layout(Context& ctx, const ToolkitLayout& layout, const UniversalText& text, const Rect& rect) {
    if (layout.text.empty()) return;
    // A layout 14 high in a rectangle 20 high starts 3 points down. A taller one starts above the
    // rectangle and reaches equally far below it, since nothing is clipped here.
    const float top = rect.min.y + (rect.height() - layout.size.y) * 0.5f;
    ImGui::GetWindowDrawList()->AddText(ctx.font(text.font_id), text.font_id.size, ImVec2(rect.min.x, top),
                                        text.color.to_imgui(), layout.text.data(),
                                        layout.text.data() + layout.text.size(), layout.wrap_width);
}

lib_geometry::Color32 straight(GuiColor color) {
    const auto rgba = color.to_rgba_unmultiplied();
    return lib_geometry::Color32(rgba[0], rgba[1], rgba[2], rgba[3]);
}

std::optional<BidiTextTexture> texture_or_nothing(Context& ctx, BidiTextRenderer& renderer,
                                                  const UniversalText& text, float max_width) {
    auto rendered = render_universal_bidi_text_if_needed(ctx, renderer, text, max_width);
    if (!rendered) return std::nullopt;  // drawn by the toolkit instead
    return std::move(*rendered);
}

}  // namespace

fonts::FontId universal_font_id(float size) {
    return fonts::FontId{size, fonts::FontFamily::named(fonts::kUniversalTextFamily)};
}

fonts::FontId universal_font_id(Context& ctx, fonts::TextStyle text_style) {
    return universal_font_id(ctx.style().font(text_style).size);
}

UniversalTextMetrics universal_text_metrics(Context& ctx, const fonts::FontId& font_id) {
    // A toolkit font's rows are as high as its size.
    return UniversalTextMetrics::from_toolkit(font_id.size, font_id.size, ctx.pixels_per_point());
}

// The memory holds a unique_ptr, so the reference returned points at the renderer itself and not
// into the memory's own storage. The uploader is chosen only when the renderer is made; later
// calls with the same id return before they look at the registry.
BidiTextRenderer& shared_bidi_text_renderer(Context& ctx, Id id) {
    using Owned = std::unique_ptr<BidiTextRenderer>;
    if (Owned* found = ctx.memory().get<Owned>(id)) return **found;
    std::shared_ptr<lib_res::TextureUploader> uploader = ctx.textures();
    if (!uploader) uploader = std::make_shared<NoTextures>();
    return *ctx.memory().insert(id, std::make_unique<BidiTextRenderer>(std::move(uploader)));
}

lib_utils::Result<std::optional<BidiTextTexture>> render_universal_bidi_text_if_needed(
    Context& ctx, BidiTextRenderer& renderer, const UniversalText& text, float max_width) {
    return render_universal_bidi_text_if_needed(renderer, text.text, universal_text_metrics(ctx, text.font_id),
                                                straight(text.color), text.fonts, max_width);
}

Response show_universal_text(Context& ctx, BidiTextRenderer& renderer, const UniversalText& text,
                             float max_width, Sense sense) {
    const float width_cap = std::max(max_width, 1.0f);
    if (auto texture = texture_or_nothing(ctx, renderer, text, max_width)) {
        // With a texture 300 wide and a cap of 220, the allocation is 220 wide and
        // paint_bidi_text_at shows the left 220/300 of the texture.
        const Vec2 size{std::min(texture->size.x, width_cap), std::max(texture->size.y, 1.0f)};
        Response response = allocate_exact_size(ctx, size, sense);
        paint_bidi_text_at(ctx, response.rect, *texture);
        return response;
    }
    const ToolkitLayout layout = toolkit_layout(ctx, text, max_width);
    // Only the allocation is capped: an Extend text wider than the cap is still drawn at its full
    // width by paint_layout.
    const Vec2 size{std::min(layout.size.x, width_cap), std::max(layout.size.y, 1.0f)};
    Response response = allocate_exact_size(ctx, size, sense);
    paint_layout(ctx, layout, text, response.rect);
    return response;
}

void paint_universal_text(Context& ctx, BidiTextRenderer& renderer, const UniversalText& text, const Rect& rect) {
    if (auto texture = texture_or_nothing(ctx, renderer, text, rect.width())) {
        const float w = std::min(rect.width(), texture->size.x);
        const float h = std::min(rect.height(), texture->size.y);
        // In a rectangle 20 high a box 16 high starts 2 points down. When the box is the taller
        // one, h equals the rectangle's height, the offset is 0 and rows are cropped from the
        // bottom.
        const float top = rect.min.y + (rect.height() - h) * 0.5f;
        paint_bidi_text_at(ctx, Rect{Pos2{rect.min.x, top}, Pos2{rect.min.x + w, top + h}}, *texture);
        return;
    }
    paint_layout(ctx, toolkit_layout(ctx, text, rect.width()), text, rect);
}

Response show_universal_text_with_shared_renderer(Context& ctx, Id renderer_id, const UniversalText& text,
                                                  float max_width, Sense sense) {
    return show_universal_text(ctx, shared_bidi_text_renderer(ctx, renderer_id), text, max_width, sense);
}

void paint_universal_text_with_shared_renderer(Context& ctx, Id renderer_id, const UniversalText& text,
                                               const Rect& rect) {
    paint_universal_text(ctx, shared_bidi_text_renderer(ctx, renderer_id), text, rect);
}

namespace {

// The texture's rows shown for `shown_height` points of its box from the box's top:
// texture coordinates [v0, v1], and how far the painted image reaches above and below
// the painted box. A box shown whole brings its overhangs; a cropped one is cut at
// the box's edges.
struct ShownRows {
    float v0 = 0.0f;
    float v1 = 0.0f;
    float above = 0.0f;
    float below = 0.0f;
};

// bidi_text_uv and bidi_text_image_rect must both pass the same height here, or the painted
// rectangle would no longer match the rows taken from the texture.
ShownRows shown_rows(const BidiTextTexture& texture, float shown_height) {
    const float box = std::max(texture.size.y, 1.0f);
    if (shown_height >= box) return {0.0f, 1.0f, texture.overhang_top, texture.overhang_bottom};
    const float image = texture.overhang_top + box + texture.overhang_bottom;
    const float shown = std::clamp(shown_height, 0.0f, box);
    // With an overhang of 2 above and 3 below a box of 20, the image is 25 high; showing 10 gives
    // v from 2/25 = 0.08 to 12/25 = 0.48, so the upper overhang is skipped.
    return {texture.overhang_top / image, (texture.overhang_top + shown) / image, 0.0f, 0.0f};
}

}  // namespace

Rect bidi_text_uv(const BidiTextTexture& texture, Vec2 rect_size) {
    const float u = std::clamp(rect_size.x / std::max(texture.size.x, 1.0f), 0.0f, 1.0f);
    const ShownRows rows = shown_rows(texture, rect_size.y);
    return Rect{Pos2{0.0f, rows.v0}, Pos2{u, rows.v1}};
}

Rect bidi_text_image_rect(const BidiTextTexture& texture, const Rect& rect) {
    const ShownRows rows = shown_rows(texture, rect.height());
    return Rect{Pos2{rect.min.x, rect.min.y - rows.above}, Pos2{rect.max.x, rect.max.y + rows.below}};
}

void paint_bidi_text_at(Context& ctx, const Rect& rect, const BidiTextTexture& texture) {
    if (!texture.texture) return;
    Painter(ctx).image(texture.texture->id(), bidi_text_image_rect(texture, rect), bidi_text_uv(texture, rect.size()));
}

LeftAlignedBidiText left_aligned_bidi_text(const BidiTextTexture& texture, float max_width) {
    // With content 200 wide and ink from 150, 50 points are left to show; in a texture 200 wide u
    // then runs from 0.75 to 1. A max_width of 30 ends it at 0.9 and cuts the text on the right.
    const float w = std::min(std::max(texture.content_size.x - texture.ink_left, 1.0f), std::max(max_width, 1.0f));
    const float h = std::max(texture.content_size.y, 1.0f);
    // The texture's own width is at least one pixel, so these never divide by zero.
    const float u0 = texture.ink_left / texture.size.x;
    const float u1 = (texture.ink_left + w) / texture.size.x;
    // Content lower than the box counts as a crop, which drops the overhangs.
    const ShownRows rows = shown_rows(texture, std::min(texture.content_size.y, texture.size.y));
    return {Vec2{w, h}, Rect{Pos2{u0, rows.v0}, Pos2{u1, rows.v1}}, rows.above, rows.below};
}

Response show_bidi_text_left_aligned(Context& ctx, const BidiTextTexture& texture, float max_width) {
    const LeftAlignedBidiText shown = left_aligned_bidi_text(texture, max_width);
    Response response = allocate_exact_size(ctx, shown.size, Sense::hover());
    // The overhangs are painted outside the allocated rectangle, so they take no space in the
    // layout and can reach over neighbouring rows.
    const Rect image{Pos2{response.rect.min.x, response.rect.min.y - shown.above},
                     Pos2{response.rect.max.x, response.rect.max.y + shown.below}};
    if (texture.texture) Painter(ctx).image(texture.texture->id(), image, shown.uv);
    return response;
}

// Works in two passes: the first measures the whole first line and returns it unchanged if it fits
// and is the only line, the second finds the longest prefix that leaves room for the ellipsis.
std::string truncate_to_width(Context& ctx, const fonts::FontId& font_id, std::string_view text, float max_width) {
    ImFont* font = ctx.font(font_id);
    ctx.note_text(text);
    ctx.note_text(kEllipsis);
    // GetCharAdvance answers for the size the font was built at: at FontSize 16 and a wanted size
    // of 12, an advance of 8 counts as 6.
    const float scale = font_id.size / font->FontSize;
    const auto advance = [&](unsigned int c) { return font->GetCharAdvance(static_cast<ImWchar>(c)) * scale; };
    const std::string_view first_line = text.substr(0, text.find('\n'));
    const bool more_lines = first_line.size() < text.size();
    // Widths of the first line's prefixes, character by character.
    float width = 0.0f;
    const char* const begin = first_line.data();
    const char* const end = begin + first_line.size();
    for (const char* p = begin; p < end;) {
        unsigned int c = 0;
        p += ImTextCharFromUtf8(&c, p, end);
        width += advance(c);
    }
    if (!more_lines && width <= max_width) return std::string(first_line);

    unsigned int ellipsis = 0;
    ImTextCharFromUtf8(&ellipsis, kEllipsis.data(), kEllipsis.data() + kEllipsis.size());
    // With a max_width of 50, an ellipsis 10 wide and characters 8 wide, room is 40 and five
    // characters stay. A negative room keeps none, and the ellipsis is returned even where it is
    // wider than max_width.
    const float room = max_width - advance(ellipsis);
    float used = 0.0f;
    const char* cut = begin;
    for (const char* p = begin; p < end;) {
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, p, end);
        if (used + advance(c) > room) break;
        used += advance(c);
        p += length;
        // The cut moves only past whole characters, so it never splits a UTF-8 sequence.
        cut = p;
    }
    return std::string(begin, cut) + std::string(kEllipsis);
}

}  // namespace lib_gui::text
