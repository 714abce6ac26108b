// Finding the item under a screen position (selection/hit_test.hpp).
#include "lib_gui/plan/viewport/selection/hit_test.hpp"

#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {

using lib_model::SignKey;
using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;

std::optional<NodeIndex> pathpoint_at(const ViewTransform& view, const lib_model::model::Model& model,
                                      const LevelItems& items, Pos2 p, float r) {
    const Pos2 m = view.screen_to_model(p);
    // Dividing by the view's scale turns the screen radius into model units, so the reach looks
    // the same at every zoom: 10 screen points at scale 2 are 5 model units.
    const float reach = r / view.s();
    const auto& graph = model.paths;
    for (const NodeIndex index : items.points) {
        const auto* point = graph.node_weight(index);
        if (point != nullptr && (point->pos2 - m).length() < reach) return index;
    }
    return std::nullopt;
}

std::optional<EdgeIndex> pathsegment_at(const ViewTransform& view, const lib_model::model::Model& model,
                                        const LevelItems& items, float line_width_factor, Pos2 p, float r) {
    // The line width factor widens or narrows the reach before the scaling: a radius of 8 with
    // factor 0.5 at scale 2 gives 2 model units.
    const float tolerance = r * line_width_factor / view.s();
    const Vec2 m = view.screen_to_model(p).to_vec2();
    const auto& graph = model.paths;
    for (const EdgeIndex index : items.segments) {
        const auto ends = graph.edge_endpoints(index);
        if (!ends) continue;
        const auto* first = graph.node_weight(ends->first);
        const auto* second = graph.node_weight(ends->second);
        if (first == nullptr || second == nullptr) continue;
        const Vec2 a = first->pos2.to_vec2();
        const Vec2 b = second->pos2.to_vec2();
        const Vec2 ab = b - a;
        const float length_sq = ab.length_sq();
        if (length_sq == 0.0f) continue;  // a segment of zero length is never hit
        const Vec2 am = m - a;
        // Projects the position onto the segment's line, with 0 at a and 1 at b. For a = (0,0), b
        // = (10,0) and m = (4,3), t is 40 / 100 = 0.4, the nearest point is (4,0) and the distance
        // 3.
        const float t = (am.x * ab.x + am.y * ab.y) / length_sq;
        float distance = 0.0f;
        // Before a or past b the nearest point is the end itself; the endless line would otherwise
        // be hit far outside the segment.
        if (t <= 0.0f) {
            distance = am.length();
        } else if (t >= 1.0f) {
            distance = (m - b).length();
        } else {
            distance = (m - (a + ab * t)).length();
        }
        if (distance < tolerance) return index;
    }
    return std::nullopt;
}

// Compares in the space of the stored anchors, with no view transform or scaling, and a sign
// without a stored anchor cannot be hit.
std::optional<SignKey> sign_at(const DrawableStateMap& states, const LevelItems& items, Pos2 p, float r) {
    for (const SignKey& key : items.signs) {
        const auto& anchor = states.get(EntityId::sign(key)).drag_pos;
        if (anchor && (*anchor - p).length() < r) return key;
    }
    return std::nullopt;
}

}  // namespace lib_gui::plan::viewport
