/*
 * Bounds the plain filled vertices of one colour in ImGui's draw data, so the frame must have been
 * rendered first.
 */
#include "lib_gui/testing/screen_shapes.hpp"

#include "lib_gui/testing/screen_text.hpp"

#include <algorithm>

namespace lib_gui::testing {

std::optional<lib_geometry::Rect> find_drawn_fill(ImU32 colour, std::string_view owner) {
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return std::nullopt;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    std::optional<lib_geometry::Rect> bounds;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList& list = *data->CmdLists[l];
        if (!owned_by(list, owner)) continue;
        for (const ImDrawVert& v : list.VtxBuffer) {
            // Untextured fills point their vertices at the atlas's white pixel, while glyphs point
            // at their own texels. The colour must match bit for bit, so the transparent outer
            // fringe of an anti-aliased fill stays out of the bounds.
            if (v.col != colour || v.uv.x != white.x || v.uv.y != white.y) continue;
            const lib_geometry::Pos2 p{v.pos.x, v.pos.y};
            if (!bounds) {
                bounds = lib_geometry::Rect{p, p};
            } else {
                bounds->min = lib_geometry::Pos2{std::min(bounds->min.x, p.x), std::min(bounds->min.y, p.y)};
                bounds->max = lib_geometry::Pos2{std::max(bounds->max.x, p.x), std::max(bounds->max.y, p.y)};
            }
        }
    }
    return bounds;
}

}  // namespace lib_gui::testing
