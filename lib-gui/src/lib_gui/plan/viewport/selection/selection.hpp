#pragma once
// What a level viewport has selected: path points, path segments and signs, each by its
// id with the input time (seconds) at which it was selected. This is the one record of
// the selection: the selected flags the plan painter draws with come from it, and so do
// the graph indices the editing acts on (`resolve_selection`), so a slot of the path
// graph freed and taken by a later item never counts as selected.
//
// An item may stay selected after the model lost it (a deletion sent, not yet undone);
// what acts on the selection resolves it against the model first.

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "lib_gui/plan/drawable_state.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::model {
struct Model;
}
namespace lib_model::path {
struct PathPoint;
struct PathSegment;
}  // namespace lib_model::path
namespace lib_model::sign {
struct Sign;
}

namespace lib_gui::plan::viewport {

class Selection {
public:
    // Selects the item at `now` (one selected already keeps its time), or deselects it.
    void set(const EntityId& item, bool selected, double now);
    bool contains(const EntityId& item) const { return items_.contains(item); }
    // When the item was selected; none when it is not.
    std::optional<double> selected_since(const EntityId& item) const;

    std::size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear();
    // Deselects every sign, leaving the points and segments.
    void clear_signs();

    // The items selected or deselected, for readers that keep the selected flags.
    const ItemChangeLog& changes() const { return changes_; }

    // The selected items of each kind, ascending id (signs: key order).
    std::vector<lib_model::PathPointId> pathpoints() const;
    std::vector<lib_model::PathSegmentId> pathsegments() const;
    std::vector<lib_model::SignKey> signs() const;

    // The same items selected at the same times.
    bool operator==(const Selection& other) const { return items_ == other.items_; }

private:
    std::map<EntityId, double> items_;  // kind first, then id
    ItemChangeLog changes_;
};

// The selected items that are still what the user selected, as the model holds them:
// path points of the level, path segments both of whose ends are on the level, and
// signs whose decision point is on the level. Pointers into the model, valid while
// the caller holds its read lock.
struct ResolvedSelection {
    struct Point {
        lib_model::graph::NodeIndex index;
        const lib_model::path::PathPoint* point = nullptr;
    };
    struct Segment {
        lib_model::graph::EdgeIndex index;
        const lib_model::path::PathSegment* segment = nullptr;
        const lib_model::path::PathPoint* first = nullptr;
        const lib_model::path::PathPoint* second = nullptr;
    };
    struct Sign {
        lib_model::SignKey key;
        const lib_model::sign::Sign* sign = nullptr;
    };
    std::vector<Point> points;      // ascending index
    std::vector<Segment> segments;  // ascending index
    std::vector<Sign> signs;        // key order
};

ResolvedSelection resolve_selection(const Selection& selection, const lib_model::model::Model& model,
                                    const lib_model::LevelKey& level);

// The command deleting what of the selection the model holds on `level` as one undo
// step `description` (its points, the segments and signs not going with a deleted
// point); none when nothing selected is left.
std::optional<lib_model::commands::model::ModelCmd> build_group_delete_cmd(
    const Selection& selection, const lib_model::model::Model& model, const lib_model::LevelKey& level,
    const lib_model::commands::CommandDescription& description);

}  // namespace lib_gui::plan::viewport
