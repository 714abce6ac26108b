#pragma once
// A path segment on the plan: a line between its two end points (where they are
// drawn this frame), tinted by the segment's weight (plan_colors.hpp) from
// `color_pp`, `line_width_factor` × base size wide; a selected segment is brightened
// and lies on the three selection halo lines.
//
// The caller holds the model's read lock (the model is passed in, never locked again)
// and the settings.

#include <vector>

#include "lib_gui/plan/drawable_state.hpp"
#include "lib_gui/plan/render_context.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::painter {

// Appends one line, or three halo lines and the line when selected. Fails with "No
// endpoints for path segment {index:?} found." when the edge is missing, or with the
// model's error for a missing end point; nothing is appended then.
[[nodiscard]] lib_utils::Status pathsegment_shapes(const lib_model::model::Model& model,
                                                   lib_model::graph::EdgeIndex edge, float weight,
                                                   const DrawableProps& props,
                                                   const plan::PathnetGeometryContext& view,
                                                   const lib_settings::settings::Settings& settings,
                                                   float base_shape_size, std::vector<Shape>& out);

}  // namespace lib_gui::plan::painter
