#include "lib_gui/plan/drawable_state.hpp"

namespace lib_gui::plan {
namespace {

const DrawableProps kDefaults{};

void set_flag(bool& flag, double& changed_at, bool value, double now) {
    if (flag == value) return;
    flag = value;
    changed_at = now;
}

}  // namespace

const DrawableProps& DrawableStateMap::get(const EntityId& id) const {
    auto it = states_.find(id);
    return it == states_.end() ? kDefaults : it->second;
}

DrawableProps& DrawableStateMap::set_hovered(const EntityId& id, bool value, double now) {
    DrawableProps& props = states_[id];
    set_flag(props.hovered, props.hovered_changed_at, value, now);
    return props;
}

DrawableProps& DrawableStateMap::set_dragged(const EntityId& id, bool value, double now) {
    DrawableProps& props = states_[id];
    set_flag(props.dragged, props.dragged_changed_at, value, now);
    return props;
}

DrawableProps& DrawableStateMap::set_drag_pos(const EntityId& id, std::optional<lib_geometry::Pos2> pos) {
    DrawableProps& props = states_[id];
    props.drag_pos = pos;
    return props;
}

void DrawableStateMap::clear_all_dragged() {
    for (auto& [id, props] : states_) {
        props.dragged = false;
        props.dragged_changed_at = 0.0;
        props.drag_pos.reset();
    }
}

}  // namespace lib_gui::plan
