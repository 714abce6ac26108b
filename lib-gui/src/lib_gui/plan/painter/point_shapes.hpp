#pragma once
// A path point on the plan.
//
// `PathPointShape` is a symbol kind; every symbol is centred on a point and scaled by
// a size s (y down): circle (radius s), diamond, square (half side 0.70710677 s),
// cross, plus, four triangles and an asterisk. Filled kinds carry fill and outline in
// one shape; the line kinds (cross, plus, asterisk) are drawn with the outline
// stroke only and show nothing without one.
//
// `pathpoint_shapes` builds one point's whole drawable around the origin and moves it
// to the point's screen position: decision points are diamonds in `color_dp`, target
// points squares in `color_tp`, supportive points circles in `color_pp`, of size
// `point_size_factor` × base size. A hovered point, or one a hovered sign message
// leads to, is 1.2 × larger and brightened; a selected one brightened and ringed by
// the three selection halos. A target of a destination drag or of a hovered message
// pulses with two rings; a point that just received dropped destinations with one
// ring for 0.45 s. A decision point that keeps more than the best route per target
// has a centre dot. The label ("P07", or a target's destination label) shows when
// the point is selected or dragged, or its kind is set in `show_pp_labels`; a target
// label with Arabic text or characters beyond U+FFFF is drawn as an image of the
// shared text renderer ("pathpoint_label_bidi_renderer").
//
// The caller holds the model's read lock and the settings.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lib_gui/plan/drawable_state.hpp"
#include "lib_gui/plan/painter/plan_frame.hpp"
#include "lib_gui/plan/render_context.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_model/path/path_point.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::painter {

enum class PathPointShape : std::uint8_t {
    Circle = 0,
    Diamond = 1,
    Square = 2,
    Cross = 3,
    Plus = 4,
    TriangleUp = 5,
    TriangleDown = 6,
    TriangleLeft = 7,
    TriangleRight = 8,
    Asterisk = 9,
};

// The symbol, colour role and label flag of a point kind.
PathPointShape symbol_for_kind(lib_model::path::PathPointKind kind);

// Appends the symbol's shapes. A stroke of width ≤ 0 or a zero colour is no outline.
void symbol_shapes(PathPointShape kind, GuiColor fill, std::optional<Stroke> stroke, std::vector<Shape>& out,
                   lib_geometry::Pos2 center, float size);

// "P" and the index with at least two digits.
std::string pathpoint_number_label(std::uint32_t idx);

// Appends the point's drawable (`point` holds the position to draw it at).
[[nodiscard]] lib_utils::Status pathpoint_shapes(const lib_model::model::Model& model,
                                                 const lib_model::path::PathPoint& point, const DrawableProps& props,
                                                 const plan::PathnetGeometryContext& view,
                                                 PlanFrame& frame, const lib_settings::settings::Settings& settings,
                                                 float base_shape_size, std::vector<Shape>& out);

}  // namespace lib_gui::plan::painter
