#pragma once
// What the viewport's current tool would do, drawn over the plan:
//   chaining segments — a rubber line from the start point to the pointer and the hint
//     "Drag and click on a next pathpoint" centred above the pointer;
//   placing a sign — the sign type's ghost "position me" at the pointer;
//   turning a new sign — the ghost "rotate me" turned towards the pointer in 15° steps
//     (the snapped rotation is written back into the mode when it changed);
//   splitting a segment — a supportive point where the split would go;
//   rectangle selection — the rectangle, faintly filled, with a thin outline;
//   panning — the grab cursor.
// Every other mode draws nothing. A failing preview draws nothing.

#include <optional>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/render_context.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/theme.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::painter {

// The rotation towards `pointer` from `sign_screen`, rounded to 15° (half away from
// zero); `stored` when the pointer lies straight right of the sign (|angle| ≤ 2⁻²³).
float snapped_rotation(lib_geometry::Pos2 sign_screen, lib_geometry::Pos2 pointer, float stored);

// The point of the segment `start`–`end` nearest to `p` (an end point beyond either
// end; not a number for a segment of length zero).
lib_geometry::Pos2 split_candidate(lib_geometry::Pos2 start, lib_geometry::Pos2 end, lib_geometry::Pos2 p);

// The rectangle spanned by two corners; a coordinate of `start` that is not a number
// takes the pointer's.
lib_geometry::Rect selection_rect(lib_geometry::Pos2 start, lib_geometry::Pos2 pointer);

// Appends the preview of `mode`. `gui` (absent in geometry tests) receives the cursor
// and the written-back mode.
[[nodiscard]] lib_utils::Status tool_preview_shapes(const lib_model::model::Model& model,
                                                    const lib_settings::settings::Settings& settings,
                                                    plan::PathnetOverlayContext& view, Context* gui,
                                                    const Visuals& visuals,
                                                    const std::optional<plan::UiMode>& mode,
                                                    float base_shape_size, std::vector<Shape>& out);

}  // namespace lib_gui::plan::painter
