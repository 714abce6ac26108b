#pragma once
// The highlight of the destination groups a hovered sign message names: every target
// point of the level bound to a member destination gets a disc, and the discs of one
// group are joined by lines 2 r wide into a chain, in the group colour
// (`destination_group_fill`). Drawn first, under every other plan element.
//
// Disc radius r = max(`destination_group_radius_top`, 0.05) · `point_size_factor` ·
// base size. Groups are drawn in ascending group id; a chain of three or more points
// follows `order_points_greedy`.

#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/render_context.hpp"
#include "lib_gui/toolkit/shapes.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::painter {

// The points sorted by x (stably), then chained from the first by always taking the
// nearest remaining point (the earlier one on equal distances; a taken point's place
// in the remaining list goes to the list's last point).
std::vector<lib_geometry::Pos2> order_points_greedy(std::vector<lib_geometry::Pos2> points);

// Appends the highlight of the hovered groups; nothing when none is hovered.
void destination_group_shapes(const lib_model::model::Model& model, const lib_settings::settings::Settings& settings,
                              const plan::PathnetGeometryContext& view, float base_shape_size,
                              std::vector<Shape>& out);

}  // namespace lib_gui::plan::painter
