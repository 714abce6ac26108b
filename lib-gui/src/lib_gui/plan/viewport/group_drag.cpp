// Dragging several selected items together: the items that move and where they
// started, and the movement kept inside the level's rectangle (the preview that lasts
// until the model shows the moved positions is input/drag_previews.hpp).
#include <algorithm>
#include <cmath>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Msg;

// One axis of the clamp: the movement that keeps [lo, hi] inside [level_lo, level_hi].
// A selection wider than the level (or a value that is not a number) does not move
// along that axis.
float clamp_axis(float d, float lo, float hi, float level_lo, float level_hi) {
    const float min_d = level_lo - lo;
    const float max_d = level_hi - hi;
    if (!(min_d <= max_d) || std::isnan(d)) return 0.0f;
    return std::min(std::max(d, min_d), max_d);
}

// Grows `bounds` by `p` per axis, passing over a coordinate that is not a number.
struct Bounds {
    Rect rect;
    bool any_x = false;
    bool any_y = false;

    void widen(Pos2 p) {
        if (!std::isnan(p.x)) {
            rect.min.x = any_x ? std::min(rect.min.x, p.x) : p.x;
            rect.max.x = any_x ? std::max(rect.max.x, p.x) : p.x;
            any_x = true;
        }
        if (!std::isnan(p.y)) {
            rect.min.y = any_y ? std::min(rect.min.y, p.y) : p.y;
            rect.max.y = any_y ? std::max(rect.max.y, p.y) : p.y;
            any_y = true;
        }
    }
};

}  // namespace

bool LevelViewport::start_group_drag(Pos2 press) {
    GroupDragState drag;
    drag.press_pos = press;
    {
        const auto model = model_.read();
        const ResolvedSelection selected = resolve_selection(selection_, *model, level_);
        for (const auto& p : selected.points) drag.pathpoint_origins.emplace(p.index, p.point->pos2);
        for (const auto& s : selected.segments) {
            const auto ends = model->paths.edge_endpoints(s.index);
            drag.pathpoint_origins.emplace(ends->first, s.first->pos2);
            drag.pathpoint_origins.emplace(ends->second, s.second->pos2);
        }
        for (const auto& s : selected.signs) drag.sign_origins.emplace(s.key, s.sign->pos2);
        for (const auto& [index, pos] : drag.pathpoint_origins) {
            drawable_states_.set_dragged(EntityId::path_point(model->paths.node_weight(index)->id), true, now_);
        }
    }
    for (const auto& [key, pos] : drag.sign_origins) drawable_states_.set_dragged(EntityId::sign(key), true, now_);
    if (drag.pathpoint_origins.empty() && drag.sign_origins.empty()) return false;
    Bounds bounds;
    for (const auto& [index, pos] : drag.pathpoint_origins) bounds.widen(pos);
    for (const auto& [key, pos] : drag.sign_origins) bounds.widen(pos);
    drag.origin_bounds = bounds.rect;
    modes_.previews().start_group(std::move(drag));
    return true;
}

void LevelViewport::release_group_drag() {
    std::optional<ModelCmd> command;
    {
        const auto model = model_.read();
        command = modes_.previews().release_group(*model, now_);
    }
    drawable_states_.clear_all_dragged();
    if (command) send(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
}

Vec2 LevelViewport::clamp_group_delta(const Rect& bounds, Vec2 delta) const {
    const auto model = model_.read();
    const auto* level = model->levels.find(level_);
    if (level == nullptr) return Vec2{0.0f, 0.0f};
    const Rect& l = level->ms_rect;
    return Vec2{clamp_axis(delta.x, bounds.min.x, bounds.max.x, l.min.x, l.max.x),
                clamp_axis(delta.y, bounds.min.y, bounds.max.y, l.min.y, l.max.y)};
}

}  // namespace lib_gui::plan::viewport
