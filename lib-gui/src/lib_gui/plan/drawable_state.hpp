#pragma once
// The interaction state of every plan item of one level viewport: whether it is
// selected, hovered or dragged, when each flag last changed (in the GUI's input time,
// seconds), and for signs the screen anchor where the plan painter last drew it.
//
// The viewport owns one map and writes the hover and drag flags from its input code;
// the plan painter reads an item's props (colours, halos, pulses) and writes the sign
// anchors, which the sign hit test reads. Whether an item is selected is not kept
// here: the viewport's selection is the one record of it, and the viewport fills the
// selected flag and its time into the props it hands the painter
// (`PathnetGeometryContext::drawable_props`). An item without an entry behaves exactly
// like an entry with every default; entries are made on the first write and never
// removed.
//
// A setter stores the new value and its time only when the value changes, so setting
// a flag every frame keeps the time of the change (an animation started by it is not
// restarted).
//
// Changes are logged for readers that keep the flags between frames (`flag_changes`:
// the items whose hovered or dragged flag changed, `ItemChangeLog`).

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"

namespace lib_gui::plan {

// One plan item: a path point, a path segment or a sign. A point and a sign with the
// same 128-bit id are different items.
struct EntityId {
    enum class Kind : std::uint8_t { PathPoint = 0, PathSegment = 1, Sign = 2 };
    Kind kind = Kind::PathPoint;
    lib_utils::Uuid id;

    static EntityId path_point(const lib_model::PathPointId& id) { return {Kind::PathPoint, id.uuid()}; }
    static EntityId path_segment(const lib_model::PathSegmentId& id) { return {Kind::PathSegment, id.uuid()}; }
    static EntityId sign(const lib_model::SignKey& key) { return {Kind::Sign, key.uuid()}; }

    bool operator==(const EntityId&) const = default;
    // Kind first, then id.
    auto operator<=>(const EntityId&) const = default;
};

struct EntityIdHash {
    std::size_t operator()(const EntityId& e) const noexcept {
        const std::uint64_t h = e.id.high() * 0x9E3779B97F4A7C15ull ^ (e.id.low() + static_cast<std::uint64_t>(e.kind));
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

struct DrawableProps {
    double dragged_changed_at = 0.0;
    bool dragged = false;
    double hovered_changed_at = 0.0;
    bool hovered = false;
    // Filled from the viewport's selection, never stored in the map.
    double selected_changed_at = 0.0;
    bool selected = false;
    // For signs: the screen anchor as last painted.
    std::optional<lib_geometry::Pos2> drag_pos;

    bool operator==(const DrawableProps&) const = default;
};

// Which items changed, in order: a reader that read the state at `count()` asks later
// which items changed since. Only the latest changes are listed; when the log no longer
// reaches back that far (or every item changed at once) the reader must read all again.
class ItemChangeLog {
public:
    std::uint64_t count() const { return dropped_ + items_.size(); }
    void add(const EntityId& item);
    // Any item may have changed.
    void add_all();
    // Appends to `out` the items changed after the first `since` changes (repeats
    // included); false when they are no longer listed.
    bool changed_since(std::uint64_t since, std::vector<EntityId>& out) const;

private:
    std::vector<EntityId> items_;
    std::uint64_t dropped_ = 0;
};

class DrawableStateMap {
public:
    // The item's state, or the defaults when it has no entry (none is made).
    const DrawableProps& get(const EntityId& id) const;
    bool contains(const EntityId& id) const { return states_.contains(id); }

    DrawableProps& set_hovered(const EntityId& id, bool value, double now);
    DrawableProps& set_dragged(const EntityId& id, bool value, double now);
    // Stores `pos` whatever was there.
    DrawableProps& set_drag_pos(const EntityId& id, std::optional<lib_geometry::Pos2> pos);
    // For every entry: not dragged, its change time 0, no anchor; the rest stays.
    void clear_all_dragged();

    std::size_t size() const { return states_.size(); }

    const ItemChangeLog& flag_changes() const { return flag_changes_; }

private:
    std::unordered_map<EntityId, DrawableProps, EntityIdHash> states_;
    ItemChangeLog flag_changes_;
};

}  // namespace lib_gui::plan
