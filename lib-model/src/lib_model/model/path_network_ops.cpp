// The model's path graph operations: forwarding to lib_model/model/path_network.hpp,
// and the two operations that reach beyond the graph (removing a point, changing its
// kind), which first remove the signs standing at the point.

#include <utility>
#include <vector>

#include "lib_model/model/model.hpp"

namespace lib_model::model {
using graph::EdgeIndex;
using graph::NodeIndex;
using lib_utils::Result;
using path::PathPoint;
using path::PathPointKind;
using path::PathSegment;

// Puts the graph and both id maps in one value, so that adding or removing an element can keep the
// three in step. Operations that need only the graph, such as moving a point or updating lengths,
// are given `paths` alone.
path_network::PathNetwork Model::network() {
    return path_network::PathNetwork{paths, pathpoint_id_map, pathsegment_id_map};
}

Result<const PathPoint*> Model::pathpoint(NodeIndex index) const { return path_network::pathpoint(paths, index); }
Result<PathPoint*> Model::pathpoint_mut(NodeIndex index) { return path_network::pathpoint_mut(paths, index); }
Result<const PathSegment*> Model::pathsegment(EdgeIndex index) const {
    return path_network::pathsegment(paths, index);
}
Result<PathSegment*> Model::pathsegment_mut(EdgeIndex index) { return path_network::pathsegment_mut(paths, index); }
Result<NodeIndex> Model::pathpoint_index_by_id(const PathPointId& id) const {
    return path_network::pathpoint_index_by_id(pathpoint_id_map, id);
}
Result<const PathPoint*> Model::pathpoint_by_id(const PathPointId& id) const {
    return path_network::pathpoint_by_id(paths, pathpoint_id_map, id);
}
Result<EdgeIndex> Model::pathsegment_index_by_id(const PathSegmentId& id) const {
    return path_network::pathsegment_index_by_id(paths, pathsegment_id_map, id);
}
Result<path_network::SegmentEnds> Model::pathsegment_endpoints(EdgeIndex index) const {
    return path_network::pathsegment_endpoints(paths, index);
}
std::vector<std::pair<NodeIndex, const PathPoint*>> Model::pathpoint_iter_for_level(const LevelKey& level) const {
    return path_network::pathpoint_iter_for_level(paths, level);
}

Result<NodeIndex> Model::add_pathpoint(PathPoint point) {
    return path_network::add_pathpoint(network(), std::move(point));
}
Result<PathPointId> Model::add_pathpoint_at_level_pos2_id(const LevelKey& level, std::optional<PathPointId> id,
                                                          lib_geometry::Pos2 pos) {
    return path_network::add_pathpoint_at_level_pos2_id(network(), level, id, pos);
}
Result<NodeIndex> Model::move_pathpoint(NodeIndex index, lib_geometry::Pos2 pos) {
    return path_network::move_pathpoint(paths, index, pos);
}

// The graph code has no access to the destination dictionary, so it is given a callback that
// carries a level change over to a destination's record. The error or level key it returns is
// passed on unchanged.
Result<LevelKey> Model::set_pathpoint_level_key(const PathPointId& id, const LevelKey& level) {
    return path_network::set_pathpoint_level_key(
        network(), levels, id, level,
        [this](const DestinationId& destination, const LevelKey& to_key, const level::levels::Level& to) {
            auto& destinations = destination_dictionary_mut().destinations;
            const auto it = destinations.find(destination);
            // A destination id without a record is skipped, and the callback has no way to report
            // it. Otherwise the level key and the level code are written together, so that the
            // record never pairs the key of one level with the code of another.
            if (it == destinations.end()) return;
            it->second.level_key = to_key;
            it->second.level_code = to.code;
        });
}

Result<EdgeIndex> Model::add_pathsegment(NodeIndex first, NodeIndex second) {
    return path_network::add_pathsegment(network(), first, second);
}
Result<PathSegmentId> Model::add_pathsegment_with_data(const PathPointId& first, const PathPointId& second,
                                                       PathSegment segment) {
    return path_network::add_pathsegment_with_data(network(), first, second, std::move(segment));
}
std::optional<PathSegment> Model::remove_pathsegment(EdgeIndex index) {
    return path_network::remove_pathsegment(network(), index);
}
lib_utils::Status Model::update_all_pathsegment_length() { return path_network::update_all_pathsegment_length(paths); }
void Model::rebuild_path_id_maps() { path_network::rebuild_path_id_maps(network()); }

namespace {

// Removes every sign standing at `point` (with its messages); the first error ends the
// run, the signs removed before it stay removed.
lib_utils::Status remove_signs_at(Model& model, const PathPointId& point) {
    // Works by point id, because signs refer to their point by id and not by graph index.
    for (const SignKey& key : model.sign_keys_for_pathpoint(point)) {
        if (auto removed = model.sign_remove(key); !removed) return std::unexpected(std::move(removed).error());
    }
    return {};
}

}  // namespace

// Looks the point up first, so a bad index fails before any sign is touched. The signs go before
// the point, while the id they refer to still exists in the graph. If a sign cannot be removed,
// the point and its segments stay.
Result<PathPoint> Model::remove_pathpoint(NodeIndex index) {
    auto point = pathpoint(index);
    if (!point) return std::unexpected(std::move(point).error());
    // A copy of the id, not a reference into the graph, so it does not depend on the point staying
    // where it is while signs are removed.
    const PathPointId id = (*point)->id;
    if (auto s = remove_signs_at(*this, id); !s) return std::unexpected(std::move(s).error());
    return path_network::remove_pathpoint_with_segments(network(), index);
}

// Returns the kind the point had before. The sign removal is the step that can fail halfway, so it
// runs before any field of the point is written: on an error the kind, name and destination are
// unchanged, though some signs may already be gone.
Result<PathPointKind> Model::set_pathpoint_kind(NodeIndex index, PathPointKind kind) {
    auto point = pathpoint(index);
    if (!point) return std::unexpected(std::move(point).error());
    const PathPointId id = (*point)->id;
    const bool keep_best_route = default_only_keep_best_route_per_target;
    const bool aggregation_guard = default_first_hop_consistency_aggregation_guard;

    auto current = pathpoint_mut(index);
    if (!current) return std::unexpected(std::move(current).error());
    const PathPointKind previous = (*current)->kind;
    // Setting the kind a point already has changes nothing: its signs, name, destination and route
    // settings all stay. Without this exit, setting DecisionPoint again would remove the point's
    // signs and reset its two route settings.
    if (previous == kind) return previous;

    // Signs are removed only when the point leaves one of these two kinds; a change from another
    // kind does not look for signs.
    if (previous == PathPointKind::DecisionPoint || previous == PathPointKind::TargetPoint) {
        if (auto s = remove_signs_at(*this, id); !s) return std::unexpected(std::move(s).error());
    }

    // Looked up afresh, because the sign removal had the whole model to change and the earlier
    // pointer is not relied on after it.
    auto changed = pathpoint_mut(index);
    if (!changed) return std::unexpected(std::move(changed).error());
    PathPoint& p = **changed;
    p.kind = kind;
    // A new decision point starts from the model's defaults. A point that stops being one keeps
    // its last values, which are overwritten if it becomes a decision point again.
    if (kind == PathPointKind::DecisionPoint) {
        p.only_keep_best_route_per_target = keep_best_route;
        p.first_hop_consistency_aggregation_guard = aggregation_guard;
    }
    // The name is cleared in both directions, on becoming a target and on ceasing to be one, while
    // the destination is dropped only on ceasing. For example, TargetPoint to DecisionPoint
    // removes the signs, sets the two route defaults, and clears both name and destination.
    if (kind == PathPointKind::TargetPoint || previous == PathPointKind::TargetPoint) p.name.clear();
    if (previous == PathPointKind::TargetPoint) p.destination_id.reset();
    return previous;
}

}  // namespace lib_model::model
