#pragma once
// Finding the item under a screen position on a level's plan seen through a view
// transform. Each test scans the level's items in the model's order (points and
// segments by ascending graph index, signs in the sign map's order) and returns the first
// within reach, not the nearest; distances are strict (an item exactly at the radius is
// not hit).

#include <optional>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/drawable_state.hpp"
#include "lib_gui/plan/level_items.hpp"
#include "lib_gui/plan/viewport/view_transform.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::viewport {

// The path point within `r` screen points of `p`.
std::optional<lib_model::graph::NodeIndex> pathpoint_at(const ViewTransform& view, const lib_model::model::Model& model,
                                                        const LevelItems& items, Pos2 p, float r);
// The path segment within `r` × `line_width_factor` screen points of `p` (one of zero
// length is never hit).
std::optional<lib_model::graph::EdgeIndex> pathsegment_at(const ViewTransform& view,
                                                          const lib_model::model::Model& model,
                                                          const LevelItems& items, float line_width_factor, Pos2 p,
                                                          float r);
// The sign whose anchor the painter stored in `states` lies within `r` of `p`.
std::optional<lib_model::SignKey> sign_at(const DrawableStateMap& states, const LevelItems& items, Pos2 p, float r);

}  // namespace lib_gui::plan::viewport
