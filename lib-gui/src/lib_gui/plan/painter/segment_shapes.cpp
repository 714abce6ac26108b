/*
 * Looks up an edge's two end points in the model, places them on the screen through the view and
 * appends the line shapes that draw the segment to the caller's list.
 */
#include "lib_gui/plan/painter/segment_shapes.hpp"

#include "lib_gui/plan/painter/plan_colors.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::painter {

lib_utils::Status pathsegment_shapes(const lib_model::model::Model& model, lib_model::graph::EdgeIndex edge,
                                     float weight, const DrawableProps& props,
                                     const plan::PathnetGeometryContext& view,
                                     const lib_settings::settings::Settings& settings, float base_shape_size,
                                     std::vector<Shape>& out) {
    const auto ends = model.paths.edge_endpoints(edge);
    if (!ends) return lib_utils::fail("No endpoints for path segment {:?} found.", edge);
    GuiColor color = segment_weight_tint(settings.style.color_pp, weight);
    if (props.selected) color = brightened(color);
    // Both end points are resolved before the first append, so a failed lookup returns with `out`
    // unchanged.
    auto first = model.pathpoint(ends->first);
    if (!first) return std::unexpected(first.error());
    auto second = model.pathpoint(ends->second);
    if (!second) return std::unexpected(second.error());
    // The stored position goes through the view's effective position before the screen conversion,
    // so the line follows the point where it is drawn this frame.
    const auto from = view.model_to_screen_pos(view.effective_pathpoint_pos(ends->first, (*first)->pos2));
    const auto to = view.model_to_screen_pos(view.effective_pathpoint_pos(ends->second, (*second)->pos2));
    const float width = base_shape_size * settings.project.line_width_factor;
    if (props.selected) {
        // Halos go in first because later shapes cover earlier ones; the coloured line must end up
        // on top.
        for (const Stroke& stroke : selection_strokes(width)) out.push_back(LineSegmentShape{from, to, stroke});
    }
    out.push_back(LineSegmentShape{from, to, Stroke{width, color}});
    return {};
}

}  // namespace lib_gui::plan::painter
