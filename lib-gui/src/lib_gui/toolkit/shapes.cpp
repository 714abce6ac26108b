/*
 * Moves shapes, cuts polylines into dashes, and draws both through an ImGui draw list.
 * Painter::add picks the drawing method by the shape's type, and those methods skip transparent
 * fills and empty strokes. The free dashed_line only computes segments; the Painter method of that
 * name draws them one by one. Text is measured and drawn with the same font and size, so text_size
 * agrees with the rectangle that Painter::text returns.
 */
#include "lib_gui/toolkit/shapes.hpp"

#include <imgui.h>

#include <cmath>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

ImVec2 im(Pos2 p) { return ImVec2(p.x, p.y); }

}  // namespace

// Only positions move; sizes, radii and an image's texture coordinates stay. The chain has no
// final else, so a type added to Shape without a branch here would compile and silently stay in
// place.
void translate(Shape& shape, Vec2 delta) {
    std::visit(
        [&](auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, CircleShape>) {
                s.center += delta;
            } else if constexpr (std::is_same_v<T, LineSegmentShape>) {
                s.from += delta;
                s.to += delta;
            } else if constexpr (std::is_same_v<T, RectShape> || std::is_same_v<T, ImageShape>) {
                s.rect = Rect{s.rect.min + delta, s.rect.max + delta};
            } else if constexpr (std::is_same_v<T, PathShape>) {
                for (Pos2& p : s.points) p += delta;
            } else if constexpr (std::is_same_v<T, TextShape>) {
                s.pos += delta;
            }
        },
        shape);
}

// Walks the path with two pieces of state, whether the pattern is drawing and how much of the
// current part is left, and carries both across corners. With dash 4, gap 2 and offset 5, a line
// from x = 0 to 10 starts in the last point of a gap and gives dashes 1 to 5 and 7 to 10; the 1
// point left of the second dash continues on the next side.
std::vector<LineSegmentShape> dashed_line(std::span<const Pos2> path, Stroke stroke, float dash, float gap,
                                          float offset) {
    std::vector<LineSegmentShape> out;
    // Written as a negation so that a NaN dash is refused too. Past this check the period is
    // positive, as fmod needs.
    if (path.size() < 2 || !(dash > 0.0f) || gap < 0.0f) return out;
    const float period = dash + gap;
    // Where in the pattern the path starts: [0, dash) draws, [dash, period) skips.
    float phase = std::fmod(offset, period);
    // fmod keeps the sign of the offset: with period 6, an offset of -1 gives -1, which becomes 5.
    if (phase < 0.0f) phase += period;
    bool drawing = phase < dash;
    float left = drawing ? dash - phase : period - phase;  // of the current part
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Pos2 a = path[i];
        const Pos2 b = path[i + 1];
        const float length = (b - a).length();
        // Repeated points have no direction and would divide by zero; skipping them leaves the
        // pattern where it was.
        if (!(length > 0.0f)) continue;
        const Vec2 dir = (b - a) / length;
        float at = 0.0f;
        while (at < length) {
            const float step = std::min(left, length - at);
            if (drawing && step > 0.0f) {
                // A dash that runs round a corner comes out as one segment per side.
                out.push_back(LineSegmentShape{a + dir * at, a + dir * (at + step), stroke});
            }
            at += step;
            left -= step;
            if (left <= 0.0f) {
                drawing = !drawing;
                left = drawing ? dash : gap;
                // With a gap of 0 the whole path is covered, but still in pieces at most one dash
                // long.
                if (left <= 0.0f) {  // no gap: keep drawing
                    drawing = true;
                    left = dash;
                }
            }
        }
    }
    return out;
}

std::vector<LineSegmentShape> dashed_rect(const Rect& rect, Stroke stroke, float dash, float gap,
                                          float offset) {
    // The first corner is repeated to close the outline. The pattern is not fitted to the
    // perimeter: a 10 by 10 rectangle with dash 4 and gap 2 ends with a dash from 36 to 40, which
    // meets the first one at the top-left corner and looks 8 points long.
    const Pos2 corners[] = {rect.min, Pos2{rect.max.x, rect.min.y}, rect.max, Pos2{rect.min.x, rect.max.y},
                            rect.min};
    return dashed_line(corners, stroke, dash, gap, offset);
}

// The list is fetched once, so a painter keeps drawing into the window that was current when it
// was made, even after another window begins.
Painter::Painter(Context& ctx) : ctx_(ctx), list_(ImGui::GetWindowDrawList()) {}

void Painter::line_segment(Pos2 from, Pos2 to, Stroke stroke) {
    if (stroke.is_empty()) return;
    list_->AddLine(im(from), im(to), stroke.color.to_imgui(), stroke.width);
}

void Painter::dashed_line(std::span<const Pos2> path, Stroke stroke, float dash, float gap, float offset) {
    // The namespace is needed because the member function hides the free one of the same name.
    for (const auto& s : lib_gui::dashed_line(path, stroke, dash, gap, offset))
        line_segment(s.from, s.to, s.stroke);
}

void Painter::rect_filled(const Rect& rect, float corner_radius, GuiColor fill) {
    if (fill.a() == 0) return;
    list_->AddRectFilled(im(rect.min), im(rect.max), fill.to_imgui(), corner_radius);
}

void Painter::rect_stroke(const Rect& rect, float corner_radius, Stroke stroke) {
    if (stroke.is_empty()) return;
    list_->AddRect(im(rect.min), im(rect.max), stroke.color.to_imgui(), corner_radius, 0, stroke.width);
}

void Painter::circle(Pos2 center, float radius, GuiColor fill, Stroke stroke) {
    // The fill goes first so that the inner half of the outline lies on top of it. The 0 segments
    // passed for the outline let ImGui choose the count from the radius.
    if (fill.a() != 0) list_->AddCircleFilled(im(center), radius, fill.to_imgui());
    if (!stroke.is_empty()) list_->AddCircle(im(center), radius, stroke.color.to_imgui(), 0, stroke.width);
}

Rect Painter::text(Pos2 top_left, const fonts::FontId& font, std::string_view text, GuiColor color) {
    ImFont* f = ctx_.font(font);
    ctx_.note_text(text);
    // The atlas font may be a stand-in of another size until the next build: the
    // toolkit scales its glyphs to the size asked for.
    const float size = font.size;
    // FLT_MAX and 0 turn off clipping and wrapping. The end pointer is passed because a
    // string_view need not be null-terminated.
    const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    list_->AddText(f, size, im(top_left), color.to_imgui(), text.data(), text.data() + text.size());
    return Rect{top_left, top_left + Vec2{extent.x, extent.y}};
}

void Painter::image(TextureId texture, const Rect& rect, const Rect& uv, GuiColor tint) {
    list_->AddImage(imgui_texture_id(texture), im(rect.min), im(rect.max), im(uv.min), im(uv.max),
                    tint.to_imgui());
}

void Painter::tiled_image(const TiledTexture& image, const Rect& rect, GuiColor tint) {
    // Stops at the shorter of the two lists, so a tile without a texture is left out.
    for (std::size_t i = 0; i < image.tiles.size() && i < image.textures.size(); ++i) {
        const TileQuad quad = tile_quad(image.tiles[i], image.width, image.height, rect);
        list_->AddImage(imgui_texture_id(image.textures[i].id()), im(quad.rect.min), im(quad.rect.max),
                        im(quad.uv.min), im(quad.uv.max), tint.to_imgui());
    }
}

void Painter::add(const Shape& shape) {
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, CircleShape>) {
                circle(s.center, s.radius, s.fill, s.stroke);
            } else if constexpr (std::is_same_v<T, LineSegmentShape>) {
                line_segment(s.from, s.to, s.stroke);
            } else if constexpr (std::is_same_v<T, RectShape>) {
                rect_filled(s.rect, s.corner_radius, s.fill);
                rect_stroke(s.rect, s.corner_radius, s.stroke);
            } else if constexpr (std::is_same_v<T, PathShape>) {
                // This return leaves only the visitor, so a list of shapes goes on with the next
                // one.
                if (s.points.size() < 2) return;
                // The points are gathered in the draw list's own path buffer, which has to be
                // empty at this point. Neither the fill nor the polyline call empties it, so both
                // can use the same points.
                for (const Pos2& p : s.points) list_->PathLineTo(im(p));
                if (s.closed && s.fill.a() != 0) {
                    list_->AddConvexPolyFilled(list_->_Path.Data, list_->_Path.Size, s.fill.to_imgui());
                }
                if (!s.stroke.is_empty()) {
                    list_->AddPolyline(list_->_Path.Data, list_->_Path.Size, s.stroke.color.to_imgui(),
                                       s.closed ? ImDrawFlags_Closed : ImDrawFlags_None, s.stroke.width);
                }
                // Needed even if nothing was drawn: points left behind would join the next path
                // built on this list.
                list_->PathClear();
            } else if constexpr (std::is_same_v<T, TextShape>) {
                text(s.pos, s.font, s.text, s.color);
            } else if constexpr (std::is_same_v<T, ImageShape>) {
                image(s.texture, s.rect, s.uv, s.tint);
            }
        },
        shape);
}

void Painter::add(std::span<const Shape> shapes) {
    // Later shapes cover earlier ones, so the order of the list is the stacking order.
    for (const Shape& shape : shapes) add(shape);
}

// Measures without a painter, for layout that must know the size before drawing.
Vec2 text_size(Context& ctx, const fonts::FontId& font, std::string_view text) {
    ImFont* f = ctx.font(font);
    ctx.note_text(text);
    const ImVec2 extent = f->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    return Vec2{extent.x, extent.y};
}

}  // namespace lib_gui
