/*
 * Measures and draws a text with two fonts of one family: the layout font decides where each glyph
 * goes and how far the pen moves, and the font baked for the drawn size supplies the images. Both
 * functions take their advances from the layout font, so the measured width doesn't depend on the
 * bake in use. Drawing writes quads straight into the caller's list, reserving room for the worst
 * case and giving back the rest at the end.
 */
#include "lib_gui/toolkit/text/scaled_text.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>

namespace lib_gui::text {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

Vec2 scaled_text_size(const fonts::ScaledFont& font, float size, std::string_view text) {
    if (font.layout == nullptr) return {};
    // FLT_MAX and 0 turn off the width limit and wrapping, so only breaks in the text start new
    // lines.
    const ImVec2 extent = font.layout->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    return {extent.x, extent.y};
}

void draw_scaled_text(ImDrawList& list, const fonts::ScaledFont& font, float size, Pos2 pos, GuiColor color,
                      std::string_view text, const Rect& clip) {
    const ImFont* layout = font.layout;
    const ImFont* images = font.images_for(size);
    const ImU32 col = color.to_imgui();
    if (layout == nullptr || images == nullptr || (col & IM_COL32_A_MASK) == 0 || text.empty()) return;
    // Every font of the atlas shares its texture.
    const ImVec2 texel = layout->ContainerAtlas->TexUvScale;
    const float layout_scale = size / layout->FontSize;
    const float line_height = size;
    // White with the text's alpha: a coloured glyph keeps its own colours and only fades with the
    // text.
    const ImU32 col_untinted = col | ~IM_COL32_A_MASK;

    const float start_x = std::floor(pos.x);
    float x = start_x;
    float y = std::floor(pos.y);
    const char* s = text.data();
    const char* const end = s + text.size();
    const int most = static_cast<int>(text.size());
    // A character takes at least one byte and yields at most one quad of 6 indices and 4 vertices,
    // so the byte count is an upper bound.
    list.PrimReserve(6 * most, 4 * most);
    int quads = 0;
    while (s < end) {
        unsigned int c = static_cast<unsigned char>(*s);
        if (c < 0x80) {
            ++s;
        } else {
            s += ImTextCharFromUtf8(&c, s, end);
            if (c == 0) break;  // not UTF-8
        }
        if (c == '\n') {
            x = start_x;
            y += line_height;
            continue;
        }
        if (c == '\r') continue;
        const ImFontGlyph* placed = layout->FindGlyph(static_cast<ImWchar>(c));
        if (placed == nullptr) continue;
        const float advance = placed->AdvanceX * layout_scale;
        // The image of the glyph placed: from the bake when it holds it, else the layout
        // font's own (a character the bake has not taken yet, or the fallback glyph).
        const ImFontGlyph* glyph = images->FindGlyphNoFallback(static_cast<ImWchar>(placed->Codepoint));
        const float scale = glyph != nullptr ? size / images->FontSize : layout_scale;
        if (glyph == nullptr) glyph = placed;
        if (glyph->Visible) {
            // Half a texel around the image, in points and in texture coordinates.
            const float pad = 0.5f * scale;
            const float pad_u = 0.5f * texel.x;
            const float pad_v = 0.5f * texel.y;
            // A bake of 32 drawn at 16 has scale 0.5 and pad 0.25, so X0 = 2 and X1 = 18 span x +
            // 0.75 to x + 9.25.
            const ImVec2 a{x + glyph->X0 * scale - pad, y + glyph->Y0 * scale - pad};
            const ImVec2 b{x + glyph->X1 * scale + pad, y + glyph->Y1 * scale + pad};
            if (a.x <= clip.max.x && b.x >= clip.min.x && a.y <= clip.max.y && b.y >= clip.min.y) {
                list.PrimRectUV(a, b, ImVec2(glyph->U0 - pad_u, glyph->V0 - pad_v),
                                ImVec2(glyph->U1 + pad_u, glyph->V1 + pad_v), glyph->Colored ? col_untinted : col);
                ++quads;
            }
        }
        // Added for clipped and inkless glyphs too, or the glyphs after them would shift.
        x += advance;
    }
    list.PrimUnreserve(6 * (most - quads), 4 * (most - quads));
}

}  // namespace lib_gui::text
