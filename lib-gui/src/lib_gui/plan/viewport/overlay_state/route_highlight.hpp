#pragma once
// The route highlight of a hovered overlay row: the route drawn twice (a halo, then
// a core) with rings at its start and end, and the alternative routes the route
// choice filtered or rejected as dashed lines. Widths scale with the plan's base size
// z, within bounds; colours depend on the theme and on whether the message is shown.

#include <span>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/shapes.hpp"

namespace lib_gui::plan::viewport {

struct RouteHighlightStrokes {
    Stroke halo;
    Stroke core;
    bool operator==(const RouteHighlightStrokes&) const = default;
};

struct RouteAlternativeStyle {
    Stroke stroke;
    float dash = 0.0f;
    float gap = 0.0f;
    bool operator==(const RouteAlternativeStyle&) const = default;
};

[[nodiscard]] RouteHighlightStrokes route_highlight_strokes(bool shown, float base_size, bool dark);
[[nodiscard]] RouteAlternativeStyle route_alternative_style(float base_size, bool dark);

// The five rings at a route's ends, in order (first point: outer ring, inner ring;
// last point: outer ring, filled dot, ring), as circle shapes.
[[nodiscard]] std::vector<CircleShape> route_destination_marker_shapes(std::span<const lib_geometry::Pos2> points,
                                                                        const Stroke& outer, const Stroke& inner,
                                                                        float base_size);

// Paints the shapes above and the polylines.
void paint_route_destination_markers(Painter& painter, std::span<const lib_geometry::Pos2> points,
                                     const Stroke& outer, const Stroke& inner, float base_size);
void paint_polyline(Painter& painter, std::span<const lib_geometry::Pos2> points, const Stroke& stroke);

}  // namespace lib_gui::plan::viewport
