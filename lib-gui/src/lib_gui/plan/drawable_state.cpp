/*
 * Keeps the hover and drag state of plan items by id and logs which items changed. The setters
 * make an entry on the first write and log it only when a flag really flips. A reader remembers
 * the log's `count()` and later passes it to `changed_since`, which lists the changes after it or
 * tells the reader to start over.
 */
#include "lib_gui/plan/drawable_state.hpp"

namespace lib_gui::plan {
namespace {

const DrawableProps kDefaults{};

// Whether the flag changed.
bool set_flag(bool& flag, double& changed_at, bool value, double now) {
    if (flag == value) return false;
    flag = value;
    changed_at = now;
    return true;
}

// The log keeps this many changes; readers further behind read everything again.
constexpr std::size_t kLoggedChanges = 1024;

}  // namespace

void ItemChangeLog::add(const EntityId& item) {
    if (items_.size() >= kLoggedChanges) add_all();
    items_.push_back(item);
}

void ItemChangeLog::add_all() {
    // The extra 1 outdates even a reader that was up to date: with 3 entries and nothing dropped,
    // its count is 3, `dropped_` becomes 4, and 3 < 4 makes `changed_since` return false.
    dropped_ += items_.size() + 1;
    items_.clear();
}

bool ItemChangeLog::changed_since(std::uint64_t since, std::vector<EntityId>& out) const {
    if (since < dropped_ || since > count()) return false;
    out.insert(out.end(), items_.begin() + static_cast<std::ptrdiff_t>(since - dropped_), items_.end());
    return true;
}

const DrawableProps& DrawableStateMap::get(const EntityId& id) const {
    auto it = states_.find(id);
    return it == states_.end() ? kDefaults : it->second;
}

DrawableProps& DrawableStateMap::set_hovered(const EntityId& id, bool value, double now) {
    DrawableProps& props = states_[id];
    if (set_flag(props.hovered, props.hovered_changed_at, value, now)) flag_changes_.add(id);
    return props;
}

DrawableProps& DrawableStateMap::set_dragged(const EntityId& id, bool value, double now) {
    DrawableProps& props = states_[id];
    if (set_flag(props.dragged, props.dragged_changed_at, value, now)) flag_changes_.add(id);
    return props;
}

DrawableProps& DrawableStateMap::set_drag_pos(const EntityId& id, std::optional<lib_geometry::Pos2> pos) {
    DrawableProps& props = states_[id];
    props.drag_pos = pos;
    return props;
}

void DrawableStateMap::clear_all_dragged() {
    for (auto& [id, props] : states_) {
        // An entry no longer dragged but with a change time left is logged too, because the reset
        // alters its props.
        if (props.dragged || props.dragged_changed_at != 0.0) flag_changes_.add(id);
        props.dragged = false;
        props.dragged_changed_at = 0.0;
        props.drag_pos.reset();
    }
}

}  // namespace lib_gui::plan
