#pragma once
// A path point's label in an exported document: a leader from the point, a rounded box
// "#fafafa" outlined in the point's colour, and the text centred in it.
//
// With the label direction (lx, ly) (`label_rayon`, y down) and n characters:
// d = (lx · 1.2 · B, ly · 2.2 · B), u = d / |d| (zero when |d| ≤ 1.1920929e-7), width
// Wl = max(point_label_min_width, 0.5 · n · g + point_label_inset), height
// Hl = point_label_extra_height + point_label_min_width, box centre offset
// e = d + (ux · Wl/2, uy · Hl/2).

#include <cstddef>
#include <string_view>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/exporter/svg_context.hpp"
#include "lib_gui/plan/exporter/svg_document.hpp"

namespace lib_gui::plan::exporter {

struct PointLabelGeometry {
    float ex = 0.0f;
    float ey = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

PointLabelGeometry point_label_geometry(lib_geometry::Vec2 label_rayon, std::size_t text_chars,
                                        const SvgContext& ctx);
// The box's top-left and bottom-right corners for a point at `point`.
lib_geometry::Rect point_label_box(lib_geometry::Pos2 point, const PointLabelGeometry& geometry);
// Appends the leader, the box and the text.
void add_point_label(std::vector<SvgElement>& children, lib_geometry::Pos2 point, const PointLabelGeometry& geometry,
                     std::string_view text, std::string_view color, const SvgContext& ctx);

}  // namespace lib_gui::plan::exporter
