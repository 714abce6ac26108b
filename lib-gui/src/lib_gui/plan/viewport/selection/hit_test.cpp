// Finding the item under a screen position. Each test scans the level's items in the
// model's order (points and segments by ascending graph index, signs in the sign
// map's order) and returns the first within reach, not the nearest; distances are
// strict (an item exactly at the radius is not hit).
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {

const LevelItems& LevelViewport::level_items(const Model& model) {
    return items_->refresh(model, level_, model_.revision());
}

std::optional<NodeIndex> LevelViewport::pathpoint_by_screen_pos(Pos2 p, float r) {
    const Pos2 m = view.screen_to_model(p);
    const float reach = r / view.s();
    const auto model = model_.read();
    const auto& graph = model->paths;
    for (const NodeIndex index : level_items(*model).points) {
        const auto* point = graph.node_weight(index);
        if (point != nullptr && (point->pos2 - m).length() < reach) return index;
    }
    return std::nullopt;
}

std::optional<EdgeIndex> LevelViewport::pathsegment_by_screen_pos(Pos2 p, float r) {
    const float line_width_factor = settings_.read()->project.line_width_factor;
    const float tolerance = r * line_width_factor / view.s();
    const Vec2 m = view.screen_to_model(p).to_vec2();
    const auto model = model_.read();
    const auto& graph = model->paths;
    for (const EdgeIndex index : level_items(*model).segments) {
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
        const float t = (am.x * ab.x + am.y * ab.y) / length_sq;
        float distance = 0.0f;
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

std::optional<SignKey> LevelViewport::sign_by_screen_pos(Pos2 p, float r) {
    const auto scan = [&](const LevelItems& items) -> std::optional<SignKey> {
        for (const SignKey& key : items.signs) {
            const auto& anchor = drawable_states_.get(EntityId::sign(key)).drag_pos;
            if (anchor && (*anchor - p).length() < r) return key;
        }
        return std::nullopt;
    };
    // Signs are found by the anchors the painter stored: while the level's list is of
    // the model's current revision, no lock is needed, so a drag start on a sign never
    // waits for another thread's hold on the model.
    if (const LevelItems* items = items_->current(level_, model_.revision())) return scan(*items);
    const auto model = model_.read();
    return scan(level_items(*model));
}

bool LevelViewport::selection_hit_test(Pos2 p, float r) {
    if (auto point = pathpoint_by_screen_pos(p, r); point && pp_selected(*point)) return true;
    if (auto segment = pathsegment_by_screen_pos(p, r); segment && ps_selected(*segment)) return true;
    if (auto sign = sign_by_screen_pos(p, r); sign && selection_.contains(EntityId::sign(*sign))) return true;
    return false;
}

}  // namespace lib_gui::plan::viewport
