/*
 * Filters shapes by finiteness and draws the ones that pass on an ImGui draw list. The base class
 * runs the filter before `put`, which sends texts through the scaled fonts and hands other shapes
 * to the toolkit painter. Without a layer cache a text is drawn against the current clip
 * rectangle. With one set, its glyphs are drawn whole or not at all, and the vertex range they
 * took is reported to the cache.
 */
#include "lib_gui/plan/painter/shape_sink.hpp"

#include <cfloat>
#include <cmath>
#include <type_traits>

#include <imgui.h>

#include "lib_gui/plan/painter/plan_layer_cache.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/text/scaled_text.hpp"

namespace lib_gui::plan::painter {

namespace {

bool finite(lib_geometry::Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finite(const lib_geometry::Rect& r) { return finite(r.min) && finite(r.max); }
bool finite(const Stroke& s) { return std::isfinite(s.width); }

}  // namespace

// Dispatches on the shape's type at compile time. A path needs each of its points finite, so one
// NaN drops the whole path, while a path without points passes if its stroke width is finite.
bool is_finite_shape(const Shape& shape) {
    return std::visit(
        [](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, CircleShape>) {
                return finite(s.center) && std::isfinite(s.radius) && finite(s.stroke);
            } else if constexpr (std::is_same_v<T, LineSegmentShape>) {
                return finite(s.from) && finite(s.to) && finite(s.stroke);
            } else if constexpr (std::is_same_v<T, RectShape>) {
                return finite(s.rect) && std::isfinite(s.corner_radius) && finite(s.stroke);
            } else if constexpr (std::is_same_v<T, PathShape>) {
                for (const auto& p : s.points) {
                    if (!finite(p)) return false;
                }
                return finite(s.stroke);
            } else if constexpr (std::is_same_v<T, TextShape>) {
                return finite(s.pos) && std::isfinite(s.font.size);
            } else {
                // The remaining shape types are expected to have `rect` and `uv`; a new type
                // lacking either will not compile until it gets its own branch.
                return finite(s.rect) && finite(s.uv);
            }
        },
        shape);
}

void ToolkitShapeSink::put(Shape&& shape) {
    if (const auto* shown = std::get_if<TextShape>(&shape)) {
        if (shown->color.a() == 0 || shown->text.empty()) return;
        const fonts::ScaledFont font = ctx_.fonts().scaled_font(shown->font.family);
        // The text is noted before the layout check, so it is registered even when the font has no
        // layout yet and nothing is drawn.
        ctx_.fonts().note_scaled_text(shown->text);
        if (font.layout == nullptr) return;
        const float size = shown->font.size;
        const ImVec4& clip = list_->_CmdHeader.ClipRect;
        const lib_geometry::Rect clip_rect{{clip.x, clip.y}, {clip.z, clip.w}};
        if (layers_ == nullptr) {
            text::draw_scaled_text(*list_, font, size, shown->pos, shown->color, shown->text, clip_rect);
            return;
        }
        // A kept item's text keeps every glyph while any of it reaches the clip
        // rectangle (the renderer's scissor clips the rest), so that a pan can move it
        // whole; one wholly outside is left out, and the item is drawn again when it
        // comes back.
        const int first = list_->VtxBuffer.Size;
        // Taken after `first`, which marks where this text's vertices start.
        const lib_geometry::Vec2 extent = text::scaled_text_size(font, size, shown->text);
        const float pad = 2.0f;  // the floored origin, glyphs that overhang
        // Each edge is tested with the padding, so a text ending at x = 99 still reaches a clip
        // rectangle starting at 100, since 99 + 2 ≥ 100.
        const bool reaches = shown->pos.x - pad <= clip.z && shown->pos.x + extent.x + pad >= clip.x &&
                             shown->pos.y - pad <= clip.w && shown->pos.y + extent.y + pad >= clip.y;
        if (reaches) {
            // An unbounded clip rectangle keeps the text drawing from dropping glyphs outside the
            // visible part.
            const lib_geometry::Rect whole{{-FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX}};
            text::draw_scaled_text(*list_, font, size, shown->pos, shown->color, shown->text, whole);
        }
        // A text left out is reported too, with an empty vertex range and `reaches` false, so the
        // cache learns of it.
        layers_->note_text(shown->pos, extent, first, list_->VtxBuffer.Size, reaches);
        return;
    }
    painter_.add(shape);
}

}  // namespace lib_gui::plan::painter
