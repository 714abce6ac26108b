#include "lib_gui/plan/painter/shape_sink.hpp"

#include <cfloat>
#include <cmath>
#include <type_traits>

#include <imgui.h>

#include "lib_gui/plan/painter/plan_layer_cache.hpp"
#include "lib_gui/toolkit/context.hpp"

namespace lib_gui::plan::painter {

namespace {

bool finite(lib_geometry::Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finite(const lib_geometry::Rect& r) { return finite(r.min) && finite(r.max); }
bool finite(const Stroke& s) { return std::isfinite(s.width); }

}  // namespace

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
                return finite(s.rect) && finite(s.uv);
            }
        },
        shape);
}

void ToolkitShapeSink::put(Shape&& shape) {
    if (const auto* text = std::get_if<TextShape>(&shape)) {
        if (text->color.a() == 0 || text->text.empty()) return;
        ImFont* font = ctx_.font(fonts::FontId{kPlanTextBakedSize, text->font.family});
        ctx_.note_text(text->text);
        if (font == nullptr) return;
        const char* begin = text->text.data();
        const char* end = begin + text->text.size();
        const int first = list_->VtxBuffer.Size;
        if (layers_ == nullptr) {
            list_->AddText(font, text->font.size, ImVec2(text->pos.x, text->pos.y), text->color.to_imgui(), begin, end);
            return;
        }
        // A kept item's text keeps every glyph while any of it reaches the clip
        // rectangle (the renderer's scissor clips the rest), so that a pan can move it
        // whole; one wholly outside is left out, and the item is drawn again when it
        // comes back.
        const ImVec2 size = font->CalcTextSizeA(text->font.size, FLT_MAX, 0.0f, begin, end);
        const ImVec4& clip = list_->_CmdHeader.ClipRect;
        const float pad = 2.0f;  // the floored origin, glyphs that overhang
        const bool reaches = text->pos.x - pad <= clip.z && text->pos.x + size.x + pad >= clip.x &&
                             text->pos.y - pad <= clip.w && text->pos.y + size.y + pad >= clip.y;
        if (reaches) {
            const ImVec4 whole{-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX};
            font->RenderText(list_, text->font.size, ImVec2(text->pos.x, text->pos.y), text->color.to_imgui(), whole,
                             begin, end);
        }
        layers_->note_text(text->pos, {size.x, size.y}, first, list_->VtxBuffer.Size, reaches);
        return;
    }
    painter_.add(shape);
}

}  // namespace lib_gui::plan::painter
