/*
 * Edits a graph of path points and segments while keeping two id-to-index maps in step with it.
 * The lookups turn an absent node, edge or id into an error value, which most of the changing
 * functions pass on unchanged. An element enters the graph before it enters its map, because its
 * index exists only once the graph has assigned it. On removal the ids are read out along with the
 * elements, and the map entries go last. A segment's length is derived from the positions of its
 * ends, so adding a segment and moving a point both finish in `update_pathsegment_length`.
 */
#include "lib_model/model/path_network.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "lib_model/debug_text.hpp"
#include "lib_model/legacy_keys.hpp"
#include "lib_utils/log.hpp"

namespace lib_model::model::path_network {
using lib_geometry::Pos2;
using lib_utils::fail;
using lib_utils::Result;

namespace {

constexpr std::string_view kLogTarget = "lib_model::model::path_network";

// Maps `id` to `index` unless another element already holds it; then `id` becomes a
// new random id first (with the warning), and the earlier element keeps its entry.
template <class Id, class Index>
void map_new_id(path::PathIdMap<Id, Index>& map, Id& id, Index index, std::string_view type_name) {
    // One lookup in the usual case: the id is new.
    if (map.try_emplace(id, index).second) return;
    // Reached only when the insertion was refused, so the entry of the earlier element is
    // untouched. The callers pass the id field of the stored element, so the replacement written
    // through the reference lands in the graph as well.
    OVX_WARN("Duplicate {} detected; generating a new one", type_name);
    // The insertion is the loop condition: a drawn id that is also taken is drawn again, and when
    // the loop ends the entry is already in place.
    do {
        id = Id::new_v4();
    } while (!map.try_emplace(id, index).second);
}

// The same for the segments' map, which reads ids back from the graph.
void map_new_id(PathSegmentIdMap& map, const PathGraph& paths, PathSegmentId& id, EdgeIndex index) {
    // The map is given a reader for the ids in the graph, so `id` has to be the field inside the
    // stored segment. A copy would leave the graph with the old id after a replacement.
    if (map.try_emplace(id, index, path::segment_id_at(paths))) return;
    OVX_WARN("Duplicate {} detected; generating a new one", "PathSegmentId");
    do {
        id = PathSegmentId::new_v4();
    } while (!map.try_emplace(id, index, path::segment_id_at(paths)));
}

// Erases the map entry of `id` when it is the entry of `index`.
template <class Id, class Index>
void unmap(path::PathIdMap<Id, Index>& map, const Id& id, Index index) {
    // The index is compared as well as the id: an entry that leads to another element belongs to
    // that element and has to stay.
    auto it = map.find(id);
    if (it != map.end() && it->second == index) map.erase(it);
}
void unmap(PathSegmentIdMap& map, const PathSegmentId& id, EdgeIndex index) { (void)map.erase(id, index); }

}  // namespace

// Hands out a pointer to the weight inside the graph, not a copy, so it must not be used after the
// point is removed.
Result<const PathPoint*> pathpoint(const PathGraph& paths, NodeIndex index) {
    if (const PathPoint* p = paths.node_weight(index)) return p;
    return fail("No weight for pathpoint {:?} found.", index);
}

Result<PathPoint*> pathpoint_mut(PathGraph& paths, NodeIndex index) {
    if (PathPoint* p = paths.node_weight(index)) return p;
    return fail("No node or its weight for index {:?} found.", index);
}

Result<const PathSegment*> pathsegment(const PathGraph& paths, EdgeIndex index) {
    if (const PathSegment* s = paths.edge_weight(index)) return s;
    return fail("No edge or its weight for index {:?} found.", index);
}

Result<PathSegment*> pathsegment_mut(PathGraph& paths, EdgeIndex index) {
    if (PathSegment* s = paths.edge_weight(index)) return s;
    return fail("No edge or its weight for index {:?} found.", index);
}

Result<NodeIndex> pathpoint_index_by_id(const PathPointIdMap& map, const PathPointId& id) {
    auto it = map.find(id);
    if (it == map.end()) return fail("PathPoint with id {:?} not found", id);
    return it->second;
}

Result<const PathPoint*> pathpoint_by_id(const PathGraph& paths, const PathPointIdMap& map, const PathPointId& id) {
    auto index = pathpoint_index_by_id(map, id);
    if (!index) return std::unexpected(std::move(index).error());
    // An error from here names the index, not the id: the id was mapped, but the graph holds no
    // point at that index.
    return pathpoint(paths, *index);
}

Result<EdgeIndex> pathsegment_index_by_id(const PathGraph& paths, const PathSegmentIdMap& map,
                                          const PathSegmentId& id) {
    const auto found = map.find(id, path::segment_id_at(paths));
    if (!found) return fail("PathSegment with id {:?} not found", id);
    return *found;
}

Result<SegmentEnds> pathsegment_endpoints(const PathGraph& paths, EdgeIndex index) {
    auto ends = paths.edge_endpoints(index);
    if (!ends) return fail("No endpoints for path segment {:?} found.", index);
    return SegmentEnds{ends->first, ends->second};
}

// Walks all nodes of the graph, so the cost grows with the whole network and not with the level. A
// level without points gives an empty list, not an error. The pointers lead into the graph.
std::vector<std::pair<NodeIndex, const PathPoint*>> pathpoint_iter_for_level(const PathGraph& paths,
                                                                            const LevelKey& level) {
    std::vector<std::pair<NodeIndex, const PathPoint*>> points;
    for (const auto& node : paths.nodes()) {
        if (node.weight.level_key == level) points.emplace_back(node.index, &node.weight);
    }
    return points;
}

Result<NodeIndex> add_pathpoint(PathNetwork net, PathPoint point) {
    // Done before mapping, so that points arriving without an id do not collide with each other on
    // the nil id.
    if (point.id.is_nil()) point.id = PathPointId::new_v4();
    auto index = net.paths.add_node(std::move(point));
    if (!index) return fail("Error adding path point: no node index left");
    // `point` has been moved from, so work continues on the stored element. `map_new_id` also
    // needs the stored field, as it may rewrite the id.
    PathPoint& stored = *net.paths.node_weight(*index);
    stored.idx = index->value();
    map_new_id(net.pathpoint_id_map, stored.id, *index, "PathPointId");
    OVX_TRACE("PathPoint {:?} created at {} on Level {:?}", *index, debug::debug_text(stored.pos2), stored.level_key);
    return *index;
}

Result<PathPointId> add_pathpoint_at_level_pos2_id(PathNetwork net, const LevelKey& level,
                                                   std::optional<PathPointId> id, Pos2 pos) {
    PathPoint point;
    point.id = id ? *id : PathPointId::new_v4();
    point.pos2 = pos;
    point.kind = PathPointKind::PathPoint;
    point.only_keep_best_route_per_target = true;
    point.first_hop_consistency_aggregation_guard = false;
    point.level_key = level;
    // Only a placeholder: `add_pathpoint` overwrites it with the index the graph assigns.
    point.idx = 0;
    point.label_rayon = path::kDefaultPathPointLabelRayon;
    auto index = add_pathpoint(net, std::move(point));
    if (!index) return std::unexpected(std::move(index).error());
    auto added = pathpoint(net.paths, *index);
    if (!added) return std::unexpected(std::move(added).error());
    // Read back from the stored point because the requested id may have been replaced. If `id`
    // already names another point, the caller receives the new random id, not the one it passed.
    return (*added)->id;
}

Result<NodeIndex> move_pathpoint(PathGraph& paths, NodeIndex index, Pos2 pos) {
    auto point = pathpoint_mut(paths, index);
    if (!point) return std::unexpected(std::move(point).error());
    (*point)->pos2 = pos;
    // The edges are gathered first, so the graph is not written to while its incident edges are
    // being walked. The new position is already stored by now, which matters because the length
    // update reads both ends from the graph.
    std::vector<EdgeIndex> touching;
    for (const auto& i : paths.incident(index)) touching.push_back(i.edge);
    for (EdgeIndex e : touching) {
        if (auto length = update_pathsegment_length(paths, e); !length) return std::unexpected(std::move(length).error());
    }
    return index;
}

Result<LevelKey> set_pathpoint_level_key(PathNetwork net, const level::levels::Levels& levels, const PathPointId& id,
                                         const LevelKey& level, const TargetPointLevelChanged& on_target_moved) {
    const level::levels::Level* to = levels.find(level);
    if (to == nullptr) return fail("Level {} not found", level.uuid());
    auto index = pathpoint_index_by_id(net.pathpoint_id_map, id);
    if (!index) return std::unexpected(std::move(index).error());
    // Proves that the slot is occupied, which the unchecked dereference on the next line relies
    // on.
    if (auto found = pathpoint(net.paths, *index); !found) return std::unexpected(std::move(found).error());
    PathPoint& point = *net.paths.node_weight(*index);
    // A copy, since the field is overwritten below and the old key is still to be returned.
    const LevelKey previous = point.level_key;
    // Leaves before the callback, so setting the same level again does not notify anyone.
    if (previous == level) return previous;
    point.level_key = level;
    // `on_target_moved` may be empty, and calling an empty `std::function` throws, hence the last
    // test. The point already carries its new level when the callback runs.
    if (point.kind == PathPointKind::TargetPoint && point.destination_id && on_target_moved) {
        on_target_moved(*point.destination_id, level, *to);
    }
    return previous;
}

Result<EdgeIndex> add_pathsegment(PathNetwork net, NodeIndex first, NodeIndex second) {
    // The order matters: `find_edge` is asked only once both nodes are known to exist and to
    // differ.
    if (first == second || !net.paths.contains_node(first) || !net.paths.contains_node(second) ||
        net.paths.find_edge(first, second)) {
        return fail("Error adding path segment");
    }
    PathSegment segment;
    segment.id = PathSegmentId::new_v4();
    // Stands in until the edge is in the graph, because `update_pathsegment_length` finds the two
    // ends through the edge index.
    segment.length = 0.0f;
    segment.weight = 1.0f;
    auto index = net.paths.add_edge(first, second, std::move(segment));
    if (!index) return fail("Error adding path segment");
    PathSegment& stored = *net.paths.edge_weight(*index);
    stored.idx = index->value();
    map_new_id(net.pathsegment_id_map, net.paths, stored.id, *index);
    if (auto length = update_pathsegment_length(net.paths, *index); !length) {
        return std::unexpected(std::move(length).error());
    }
    return *index;
}

Result<PathSegmentId> add_pathsegment_with_data(PathNetwork net, const PathPointId& first, const PathPointId& second,
                                                PathSegment segment) {
    // Resolving the ids takes the place of the `contains_node` checks in `add_pathsegment`. This
    // relies on the map being in step with the graph, so that a mapped id leads to an occupied
    // node.
    auto a = pathpoint_index_by_id(net.pathpoint_id_map, first);
    if (!a) return std::unexpected(std::move(a).error());
    auto b = pathpoint_index_by_id(net.pathpoint_id_map, second);
    if (!b) return std::unexpected(std::move(b).error());
    if (net.paths.find_edge(*a, *b)) return fail("Path segment already exists");
    if (*a == *b) return fail("Error adding path segment");
    if (segment.id.is_nil()) segment.id = PathSegmentId::new_v4();
    auto index = net.paths.add_edge(*a, *b, std::move(segment));
    if (!index) return fail("Error adding path segment");
    PathSegment& stored = *net.paths.edge_weight(*index);
    stored.idx = index->value();
    map_new_id(net.pathsegment_id_map, net.paths, stored.id, *index);
    // Taken after `map_new_id`, which may have replaced a duplicate id, so the caller gets the id
    // that is really stored.
    const PathSegmentId id = stored.id;
    if (auto length = update_pathsegment_length(net.paths, *index); !length) {
        return std::unexpected(std::move(length).error());
    }
    return id;
}

std::optional<PathSegment> remove_pathsegment(PathNetwork net, EdgeIndex index) {
    // The lookup serves only as a test: its error is dropped, and an absent segment becomes an
    // empty result.
    if (!pathsegment(net.paths, index)) return std::nullopt;
    std::optional<PathSegment> removed = net.paths.remove_edge(index);
    if (removed) unmap(net.pathsegment_id_map, removed->id, index);
    return removed;
}

Result<PathPoint> remove_pathpoint_with_segments(PathNetwork net, NodeIndex index) {
    if (!net.paths.contains_node(index)) return fail("Error removing pathpoint {:?}", index);
    // Removing the node takes its edges with it, after which their ids could no longer be read.
    // Ids and indices are therefore saved beforehand for the map clean-up below.
    std::vector<std::pair<PathSegmentId, EdgeIndex>> segments;
    for (const auto& i : net.paths.incident(index)) segments.emplace_back(net.paths.edge_weight(i.edge)->id, i.edge);
    std::optional<PathPoint> removed = net.paths.remove_node(index);
    // `removed` is dereferenced unchecked because `contains_node` has already confirmed the node.
    unmap(net.pathpoint_id_map, removed->id, index);
    for (const auto& [id, edge] : segments) unmap(net.pathsegment_id_map, id, edge);
    return std::move(*removed);
}

float segment_length(Pos2 a, Pos2 b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Keeps three decimals. For ends (0, 0) and (1, 1) the distance is about 1.41421, which
    // becomes 1414.21, then 1414, then 1.414. Swapping the ends changes only the signs of `dx` and
    // `dy`, so the result is the same.
    return std::round(distance * 1000.0f) / 1000.0f;
}

Result<float> update_pathsegment_length(PathGraph& paths, EdgeIndex index) {
    auto ends = pathsegment_endpoints(paths, index);
    if (!ends) return std::unexpected(std::move(ends).error());
    auto a = pathpoint(paths, ends->first);
    if (!a) return std::unexpected(std::move(a).error());
    auto b = pathpoint(paths, ends->second);
    if (!b) return std::unexpected(std::move(b).error());
    // The last lookup before the write: if any of them fails, the stored length keeps its old
    // value.
    auto segment = pathsegment_mut(paths, index);
    if (!segment) return std::unexpected(std::move(segment).error());
    const float length = segment_length((*a)->pos2, (*b)->pos2);
    (*segment)->length = length;
    return length;
}

lib_utils::Status update_all_pathsegment_length(PathGraph& paths) {
    std::vector<EdgeIndex> all;
    all.reserve(paths.edge_count());
    for (const auto& edge : paths.edges()) all.push_back(edge.index);
    for (EdgeIndex e : all) {
        if (auto length = update_pathsegment_length(paths, e); !length) return std::unexpected(std::move(length).error());
    }
    return {};
}

bool all_pathsegment_lengths_current(const PathGraph& paths) {
    for (const auto& edge : paths.edges()) {
        const auto ends = pathsegment_endpoints(paths, edge.index);
        if (!ends) return false;
        const auto a = pathpoint(paths, ends->first);
        const auto b = pathpoint(paths, ends->second);
        const auto segment = pathsegment(paths, edge.index);
        if (!a || !b || !segment) return false;
        // Comparing bits differs from `==` in two cases: 0.0 and -0.0 count as different, and a
        // NaN length matches an identical NaN, which `==` would never accept.
        if (std::bit_cast<std::uint32_t>((*segment)->length) !=
            std::bit_cast<std::uint32_t>(segment_length((*a)->pos2, (*b)->pos2))) {
            return false;
        }
    }
    // Also the answer for a graph without segments.
    return true;
}

void rebuild_path_id_maps(PathNetwork net) {
    net.pathpoint_id_map.clear();
    net.pathsegment_id_map.clear();
    net.pathpoint_id_map.reserve(net.paths.node_count());
    net.pathsegment_id_map.reserve(net.paths.edge_count());
    // This pass and the one over the segments settle nil ids and `idx` before anything is mapped,
    // because the maps are filled by id. Deriving a missing id from the index, not at random,
    // gives the same id each time for the same index.
    for (auto node : net.paths.nodes_mut()) {
        PathPoint& point = node.weight;
        if (point.id.is_nil()) point.id = PathPointId(legacy_keys::uuid_from_index(legacy_keys::kPathPointTag, node.index.value()));
        point.idx = node.index.value();
    }
    for (auto edge : net.paths.edges_mut()) {
        PathSegment& segment = edge.weight;
        if (segment.id.is_nil()) {
            segment.id = PathSegmentId(legacy_keys::uuid_from_index(legacy_keys::kPathSegmentTag, edge.index.value()));
        }
        segment.idx = edge.index.value();
    }
    // All at once (a large network's entries go in table order); an element whose id an
    // earlier one holds then takes a new one, as `map_new_id` gives.
    const PathGraph& paths = net.paths;
    // Returns the indices whose id was already held. If points 0 and 4 share an id, 0 is entered
    // first and keeps it, and 4 comes back as refused.
    const auto refused_points = net.pathpoint_id_map.insert_all(paths.node_count(), [&](auto&& enter) {
        for (const auto node : paths.nodes()) enter(node.weight.id, node.index);
    });
    for (const NodeIndex i : refused_points) {
        // The shared id is still mapped to the earlier point, so `map_new_id` is refused at its
        // first attempt, warns, and writes a fresh id into the stored point.
        map_new_id(net.pathpoint_id_map, net.paths.node_weight(i)->id, i, "PathPointId");
    }
    const auto refused = net.pathsegment_id_map.insert_all(
        paths.edge_count(),
        [&](auto&& enter) {
            for (const auto edge : paths.edges()) enter(edge.index, edge.weight.id);
        },
        path::segment_id_at(paths));
    // The weight is fetched through the mutable graph, since the replacement id has to be written
    // into the segment itself.
    for (const EdgeIndex e : refused) map_new_id(net.pathsegment_id_map, net.paths, net.paths.edge_weight(e)->id, e);
}

}  // namespace lib_model::model::path_network
