/*
 * Works out the strokes, dash lengths and marker circles of a highlighted route from the base size
 * and the theme, and passes them to the painter. The lengths are fractions of their input clamped
 * to bounds of their own, so they scale in the middle range and stay put at its ends. Marker sizes
 * depend on the widths of the strokes passed in as well, so the markers should get the same
 * strokes as the line.
 */
#include "lib_gui/plan/viewport/overlay_state/route_highlight.hpp"

#include <algorithm>

namespace lib_gui::plan::viewport {
namespace {

// The four bytes are taken as premultiplied, so changing the alpha alone does not rescale the
// other three.
GuiColor highlight_color(bool dark, std::array<std::uint8_t, 4> light_rgba, std::array<std::uint8_t, 4> dark_rgba) {
    const auto& c = dark ? dark_rgba : light_rgba;
    return GuiColor::from_premultiplied(c[0], c[1], c[2], c[3]);
}

}  // namespace

RouteHighlightStrokes route_highlight_strokes(bool shown, float z, bool dark) {
    // At z = 10 a shown message gets widths of 8.8 and 4.4, another one 7.2 and 2.5. At z = 20 the
    // shown widths stop at their upper bounds, 9.0 and 5.8.
    if (shown) {
        return {Stroke{std::clamp(0.88f * z, 5.0f, 9.0f), highlight_color(dark, {18, 22, 24, 116}, {245, 245, 245, 116})},
                Stroke{std::clamp(0.44f * z, 2.6f, 5.8f), highlight_color(dark, {31, 126, 123, 245}, {46, 189, 184, 255})}};
    }
    return {Stroke{std::clamp(0.72f * z, 4.4f, 8.0f), highlight_color(dark, {18, 22, 24, 90}, {245, 245, 245, 90})},
            Stroke{std::clamp(0.25f * z, 1.6f, 3.4f), highlight_color(dark, {198, 112, 49, 205}, {255, 168, 73, 255})}};
}

RouteAlternativeStyle route_alternative_style(float z, bool dark) {
    return {Stroke{std::clamp(0.18f * z, 1.2f, 2.2f), highlight_color(dark, {164, 78, 44, 112}, {246, 117, 66, 255})},
            std::clamp(1.35f * z, 8.0f, 18.0f), std::clamp(0.85f * z, 5.0f, 12.0f)};
}

std::vector<CircleShape> route_destination_marker_shapes(std::span<const lib_geometry::Pos2> points,
                                                         const Stroke& outer, const Stroke& inner, float z) {
    std::vector<CircleShape> out;
    if (points.empty()) return out;
    const float r_start = std::clamp(0.26f * z, 2.8f, 5.0f);
    const float r_end = std::clamp(0.34f * z, 3.8f, 6.8f);
    // Built on r_end, so the ring's radius is at least 1.0 larger than the dot's. With z = 10 and
    // an inner width of 4.4, r_end is raised from 3.4 to 3.8 and r_ring is 3.8 + 1.98 = 5.78.
    const float r_ring = r_end + std::clamp(0.45f * inner.width, 1.0f, 2.4f);
    const lib_geometry::Pos2 first = points.front();
    const lib_geometry::Pos2 last = points.back();
    GuiColor dot = inner.color;
    // Changes the copy alone; the rings keep the alpha of inner.color.
    dot.rgba[3] = 224;
    // At both ends the outer circle comes first, so the inner ones are painted over it.
    out.push_back({first, r_start + std::clamp(0.22f * outer.width, 0.9f, 1.8f), GuiColor{}, outer});
    out.push_back({first, r_start, GuiColor{}, Stroke{std::clamp(0.78f * inner.width, 1.4f, 2.6f), inner.color}});
    out.push_back({last, r_ring + std::clamp(0.18f * outer.width, 0.8f, 1.6f), GuiColor{}, outer});
    out.push_back({last, r_end, dot, Stroke{}});
    out.push_back({last, r_ring, GuiColor{}, Stroke{std::clamp(0.88f * inner.width, 1.6f, 3.0f), inner.color}});
    return out;
}

void paint_route_destination_markers(Painter& painter, std::span<const lib_geometry::Pos2> points,
                                     const Stroke& outer, const Stroke& inner, float z) {
    for (const CircleShape& circle : route_destination_marker_shapes(points, outer, inner, z)) {
        painter.circle(circle.center, circle.radius, circle.fill, circle.stroke);
    }
}

void paint_polyline(Painter& painter, std::span<const lib_geometry::Pos2> points, const Stroke& stroke) {
    if (points.size() < 2) return;
    // The shape gets its own copy of the points, so the caller's span need not outlive the call.
    painter.add(Shape{PathShape{std::vector<lib_geometry::Pos2>(points.begin(), points.end()), false, GuiColor{}, stroke}});
}

}  // namespace lib_gui::plan::viewport
