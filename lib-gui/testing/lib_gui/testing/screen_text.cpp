/*
 * Finds text by turning it into the sequence of texture coordinates a font's glyphs have in the
 * atlas and searching the vertex buffers for that sequence. The two find functions walk the
 * rendered frame's lists, filter them by owner and try the atlas's fonts, leaving the matching to
 * one shared routine.
 */
#include "lib_gui/testing/screen_text.hpp"

#include <imgui_internal.h>

namespace lib_gui::testing {

bool DrawnText::enabled() const {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float full = style.Colors[ImGuiCol_Text].w * 255.0f;
    const float alpha = static_cast<float>((colour >> IM_COL32_A_SHIFT) & 0xFF);
    // The threshold lies midway between full and disabled opacity: with a text alpha of 1 and a
    // DisabledAlpha of 0.6 it is 204, so 255 counts as enabled and 153 does not.
    return alpha > full * (1.0f + style.DisabledAlpha) * 0.5f;
}

bool owned_by(const ImDrawList& list, std::string_view owner) {
    // ImGui starts a child window's name with its parent's, so the prefix test takes in children
    // too. A list without a name matches only an empty owner.
    return owner.empty() || (list._OwnerName != nullptr && std::string_view(list._OwnerName).starts_with(owner));
}

std::vector<unsigned int> code_points(std::string_view text) {
    std::vector<unsigned int> out;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        unsigned int c = 0;
        const int used = ImTextCharFromUtf8(&c, at, end);
        if (used <= 0) break;
        at += used;
        out.push_back(c);
    }
    return out;
}

std::vector<DrawnText> drawn_text_in_list(const ImDrawList& list, ImFont& font, std::string_view text, bool whole) {
    std::vector<const ImFontGlyph*> glyphs;
    for (unsigned int c : code_points(text)) {
        if (c > 0xFFFF) return {};
        const ImFontGlyph* glyph = font.FindGlyphNoFallback(static_cast<ImWchar>(c));
        if (glyph == nullptr) return {};
        // ImGui emits no quad for a blank glyph such as a space, so it must not take a place in
        // the pattern.
        if (glyph->Visible) glyphs.push_back(glyph);
    }
    if (glyphs.empty()) return {};
    std::vector<DrawnText> found;
    const ImVector<ImDrawVert>& vtx = list.VtxBuffer;
    const int span = static_cast<int>(glyphs.size()) * 4;
    // Shapes in the same buffer can use any number of vertices, so a glyph quad need not start at
    // a multiple of four.
    for (int i = 0; i + span <= vtx.Size; ++i) {
        bool match = true;
        for (std::size_t g = 0; g < glyphs.size() && match; ++g) {
            const ImDrawVert& a = vtx[i + static_cast<int>(g) * 4];
            const ImDrawVert& c = vtx[i + static_cast<int>(g) * 4 + 2];
            match = a.uv.x == glyphs[g]->U0 && a.uv.y == glyphs[g]->V0 && c.uv.x == glyphs[g]->U1 &&
                    c.uv.y == glyphs[g]->V1;
        }
        if (!match) continue;
        const ImVec2 min = vtx[i].pos;
        // Three glyphs span 12 vertices, and 12 - 2 = 10 is the bottom-right corner of the quad
        // starting at 8.
        const ImVec2 max = vtx[i + span - 2].pos;
        if (whole && i + span + 2 < vtx.Size) {
            const ImDrawVert& next = vtx[i + span];
            const ImVec2 white = font.ContainerAtlas->TexUvWhitePixel;
            const bool glyph = next.uv.x != white.x || next.uv.y != white.y;
            const bool same_line = next.pos.y < max.y && vtx[i + span + 2].pos.y > min.y;
            // A glyph following within 0.45 of the font size (7.2 at size 16) means the match is
            // only the start of a longer word, as "Save" in "Saved".
            if (glyph && next.col == vtx[i].col && same_line && next.pos.x >= max.x &&
                next.pos.x - max.x < 0.45f * font.FontSize) {
                continue;
            }
        }
        const lib_geometry::Rect rect{lib_geometry::Pos2{min.x, min.y}, lib_geometry::Pos2{max.x, max.y}};
        found.push_back(DrawnText{rect, vtx[i].col});
    }
    return found;
}

std::optional<DrawnText> find_drawn_text(std::string_view text, std::string_view window, bool whole) {
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return std::nullopt;
    for (int l = data->CmdListsCount - 1; l >= 0; --l) {
        const ImDrawList& list = *data->CmdLists[l];
        if (!owned_by(list, window)) continue;
        for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
            auto found = drawn_text_in_list(list, *font, text, whole);
            // Lists are searched front to back, and within one the last match was drawn over the
            // earlier ones.
            if (!found.empty()) return found.back();
        }
    }
    return std::nullopt;
}

std::vector<DrawnText> find_all_drawn_text(std::string_view text, std::string_view window, bool whole) {
    std::vector<DrawnText> all;
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return all;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList& list = *data->CmdLists[l];
        if (!owned_by(list, window)) continue;
        for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
            const auto found = drawn_text_in_list(list, *font, text, whole);
            all.insert(all.end(), found.begin(), found.end());
        }
    }
    return all;
}

}  // namespace lib_gui::testing
