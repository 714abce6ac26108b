/*
 * Records what one frame of the level plan would show, without painting. A draw takes the level's
 * item lists, looks each entry up in the model under its read lock, and converts positions to
 * screen space through the view. The finished record then replaces the previous one, while the
 * sign positions also go back into the view's drawable states for hit testing.
 */
#include "lib_gui/plan/plan_painter.hpp"

#include "lib_model/model/model.hpp"

namespace lib_gui::plan {

void RecordingPlanPainter::draw(Context&, float base_shape_size, const lib_geometry::Rect& canvas,
                                plan::PathnetOverlayContext& view) {
    Frame frame;
    frame.base_shape_size = base_shape_size;
    frame.canvas = canvas;
    // Copied, since the view returns a reference to a mode that may change after this frame.
    frame.mode = view.ui_mode();
    {
        const auto& handle = view.model();
        const auto model = handle.read();
        const LevelItems& items = items_->refresh(*model, view.level_key(), handle.revision());
        const auto& graph = model->paths;
        frame.points.reserve(items.points.size());
        for (const auto index : items.points) {
            const auto* point = graph.node_weight(index);
            // An index without a node is skipped, so the record can hold fewer points than the
            // list.
            if (point == nullptr) continue;
            frame.points.push_back(
                {index, view.model_to_screen_pos(view.effective_pathpoint_pos(index, point->pos2))});
        }
        frame.segments.reserve(items.segments.size());
        for (const auto index : items.segments) {
            const auto ends = graph.edge_endpoints(index);
            if (!ends) continue;
            const auto* first = graph.node_weight(ends->first);
            const auto* second = graph.node_weight(ends->second);
            if (first == nullptr || second == nullptr) continue;
            // Both ends go through the same drag adjustment as the points, so a segment follows a
            // dragged end. With scale 2 and offset (100, 100), an end at (10, 5) lands at (120,
            // 90).
            frame.segments.push_back(
                {index, view.model_to_screen_pos(view.effective_pathpoint_pos(ends->first, first->pos2)),
                 view.model_to_screen_pos(view.effective_pathpoint_pos(ends->second, second->pos2))});
        }
        frame.signs.reserve(items.signs.size());
        for (const auto& key : items.signs) {
            const auto* sign = model->signs.get(key);
            if (sign == nullptr) continue;
            frame.signs.push_back({key, view.model_to_screen_pos(view.effective_sign_pos(key, sign->pos2)),
                                   view.model_to_screen_angle(view.effective_sign_rotation(key, sign->rot))});
        }
    }
    // The anchors are stored once the model's lock is released.
    auto& states = view.drawable_states_mut();
    // Must run before the move below, which takes the signs out of the local frame.
    for (const Sign& sign : frame.signs) states.set_drag_pos(EntityId::sign(sign.sign), sign.screen);
    last_ = std::move(frame);
    ++frames_;
}

}  // namespace lib_gui::plan
