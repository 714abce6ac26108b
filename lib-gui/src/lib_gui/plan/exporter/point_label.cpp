/*
 * Places a label box from a stored direction and a character count, then draws leader, box and
 * text from that one result. The geometry is an offset from the point, so it can be worked out
 * once, used by point_label_box for bounds in one coordinate frame and passed to add_point_label
 * with the point shifted into another. Both steps need the same SvgContext, or the text will not
 * fit the box.
 */
#include "lib_gui/plan/exporter/point_label.hpp"

#include <algorithm>
#include <cmath>

namespace lib_gui::plan::exporter {

PointLabelGeometry point_label_geometry(lib_geometry::Vec2 label_rayon, std::size_t text_chars,
                                        const SvgContext& ctx) {
    const float b = ctx.base_size;
    const float dx = label_rayon.x * 1.2f * b;
    const float dy = label_rayon.y * 2.2f * b;
    const float len = std::hypot(dx, dy);
    // Without this test a zero direction would divide by zero. The unit vector then stays zero and
    // the box sits on the point itself.
    const bool has_direction = len > 1.1920929e-7f;
    const float ux = has_direction ? dx / len : 0.0f;
    const float uy = has_direction ? dy / len : 0.0f;
    const float n = static_cast<float>(text_chars);
    PointLabelGeometry geometry;
    // The text is not measured, only estimated at half the font size per character. With g = 10
    // and inset 9, four characters give 29; none would give 9, so the minimum of 10 applies.
    geometry.width = std::max(ctx.point_label_min_width, 0.5f * n * ctx.point_label_font_size + ctx.point_label_inset);
    geometry.height = ctx.point_label_extra_height + ctx.point_label_min_width;
    // Half the box is added beyond d: for direction (1, 0), B = 10 and width 29, ex is 12 + 14.5 =
    // 26.5, which leaves the box's left edge 12 from the point.
    geometry.ex = dx + ux * geometry.width / 2.0f;
    geometry.ey = dy + uy * geometry.height / 2.0f;
    return geometry;
}

lib_geometry::Rect point_label_box(lib_geometry::Pos2 point, const PointLabelGeometry& geometry) {
    const float x = point.x + geometry.ex - geometry.width / 2.0f;
    const float y = point.y + geometry.ey - geometry.height / 2.0f;
    return lib_geometry::Rect{{x, y}, {x + geometry.width, y + geometry.height}};
}

void add_point_label(std::vector<SvgElement>& children, lib_geometry::Pos2 point, const PointLabelGeometry& geometry,
                     std::string_view text, std::string_view color, const SvgContext& ctx) {
    // The leader runs to the box centre, so it must come before the box, whose opaque fill hides
    // the inner part.
    SvgElement leader = SvgElement::element("path");
    leader.set("d", SvgPathData().move_to(0.0f, 0.0f).line_to(geometry.ex, geometry.ey).text());
    leader.set("fill", "none").set("stroke", std::string(color)).set("stroke-width", ctx.label_stroke_width);
    leader.set("transform", svg_translate(point.x, point.y));
    children.push_back(std::move(leader));

    SvgElement box = SvgElement::element("rect");
    box.set("x", point.x + geometry.ex - geometry.width / 2.0f);
    box.set("y", point.y + geometry.ey - geometry.height / 2.0f);
    box.set("rx", ctx.point_label_corner_radius).set("width", geometry.width).set("height", geometry.height);
    box.set("fill", "#fafafa").set("stroke", std::string(color)).set("stroke-width", ctx.label_stroke_width);
    children.push_back(std::move(box));

    SvgElement label = SvgElement::element("text");
    label.content = std::string(text);
    // SVG places text by its baseline, hence the shift down by 0.3 of the font size to look
    // centred.
    label.set("x", point.x + geometry.ex).set("y", point.y + geometry.ey + 0.3f * ctx.point_label_font_size);
    label.set("font-size", ctx.point_label_font_size).set("text-anchor", "middle");
    label.set("font-family", ctx.font_family).set("fill", std::string(color));
    children.push_back(std::move(label));
}

}  // namespace lib_gui::plan::exporter
