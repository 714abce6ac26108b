#pragma once
// Shapes: the GUI's drawing primitives in screen points (y down), and the painter
// that draws them.
//
// Views build lists of shapes (often around the origin, then `translate`d to an
// item's position) and paint them in one go. Colours are premultiplied `GuiColor`s.
// A stroke is centred on the outline it follows.
//
// `dashed_line` cuts a polyline into dashes: starting `offset` points into the
// pattern, `dash` points drawn, `gap` points left out, repeating along the whole
// path (the pattern runs on across corners).

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/fonts/font_id.hpp"
#include "lib_gui/toolkit/textures.hpp"

struct ImDrawList;

namespace lib_gui {

class Context;

struct CircleShape {
    lib_geometry::Pos2 center;
    float radius = 0.0f;
    GuiColor fill;
    Stroke stroke;
    bool operator==(const CircleShape&) const = default;
};

struct LineSegmentShape {
    lib_geometry::Pos2 from;
    lib_geometry::Pos2 to;
    Stroke stroke;
    bool operator==(const LineSegmentShape&) const = default;
};

struct RectShape {
    lib_geometry::Rect rect;
    float corner_radius = 0.0f;
    GuiColor fill;
    Stroke stroke;
    bool operator==(const RectShape&) const = default;
};

// An open or closed polyline; a closed one may be filled (convex outlines only).
struct PathShape {
    std::vector<lib_geometry::Pos2> points;
    bool closed = false;
    GuiColor fill;
    Stroke stroke;
    bool operator==(const PathShape&) const = default;
};

// One line of text with its top-left corner at `pos`.
struct TextShape {
    lib_geometry::Pos2 pos;
    fonts::FontId font;
    std::string text;
    GuiColor color;
    bool operator==(const TextShape&) const = default;
};

struct ImageShape {
    lib_geometry::Rect rect;
    TextureId texture;
    lib_geometry::Rect uv{lib_geometry::Pos2{0.0f, 0.0f}, lib_geometry::Pos2{1.0f, 1.0f}};
    GuiColor tint = GuiColor::from_rgb(255, 255, 255);
    bool operator==(const ImageShape&) const = default;
};

using Shape = std::variant<CircleShape, LineSegmentShape, RectShape, PathShape, TextShape, ImageShape>;

// Moves a shape by `delta`.
void translate(Shape& shape, lib_geometry::Vec2 delta);

// The dashes of a polyline as line segments (see the banner); nothing for a
// non-positive dash length or fewer than two points.
std::vector<LineSegmentShape> dashed_line(std::span<const lib_geometry::Pos2> path, Stroke stroke, float dash,
                                          float gap, float offset = 0.0f);
// The dashes of a rectangle's outline, clockwise from its top-left corner.
std::vector<LineSegmentShape> dashed_rect(const lib_geometry::Rect& rect, Stroke stroke, float dash,
                                          float gap, float offset = 0.0f);

// Draws shapes onto one of the toolkit's draw lists.
class Painter {
public:
    // The current window's draw list.
    explicit Painter(Context& ctx);
    Painter(Context& ctx, ImDrawList* list) : ctx_(ctx), list_(list) {}

    void add(const Shape& shape);
    void add(std::span<const Shape> shapes);
    void line_segment(lib_geometry::Pos2 from, lib_geometry::Pos2 to, Stroke stroke);
    void dashed_line(std::span<const lib_geometry::Pos2> path, Stroke stroke, float dash, float gap,
                     float offset = 0.0f);
    void rect_filled(const lib_geometry::Rect& rect, float corner_radius, GuiColor fill);
    void rect_stroke(const lib_geometry::Rect& rect, float corner_radius, Stroke stroke);
    void circle(lib_geometry::Pos2 center, float radius, GuiColor fill, Stroke stroke = {});
    // Draws one line of text and gives its rectangle.
    lib_geometry::Rect text(lib_geometry::Pos2 top_left, const fonts::FontId& font, std::string_view text,
                            GuiColor color);
    void image(TextureId texture, const lib_geometry::Rect& rect, const lib_geometry::Rect& uv,
               GuiColor tint = GuiColor::from_rgb(255, 255, 255));
    // A tiled image stretched over `rect`: each tile's texture over its part (`tile_quad`).
    void tiled_image(const TiledTexture& image, const lib_geometry::Rect& rect,
                     GuiColor tint = GuiColor::from_rgb(255, 255, 255));

    ImDrawList* draw_list() const { return list_; }

private:
    Context& ctx_;
    ImDrawList* list_;
};

// The size of one line of `text` in `font`, in points.
lib_geometry::Vec2 text_size(Context& ctx, const fonts::FontId& font, std::string_view text);

}  // namespace lib_gui
