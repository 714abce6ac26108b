#pragma once
// The operations of the model's path network: the path graph and its two id maps,
// looked up and changed together. The model forwards its path operations here with
// `PathNetwork{paths, pathpoint_id_map, pathsegment_id_map}` built from its fields.
//
// Invariant kept by every change: for every point (segment) in the graph, its id map
// sends its `id` to its index, and its `idx` equals its index. A map entry is only
// ever added or removed together with its element.
//
// Errors show an index as "NodeIndex(3)" / "EdgeIndex(3)", an id as
// "PathPointId(…)" / "PathSegmentId(…)", a level key as its UUID text. An index beyond
// the end of the graph and a vacant slot give the same error. Log records carry the
// target "lib_model::model::path_network".
//
// Lookups:
//   pathpoint                "No weight for pathpoint {} found."
//   pathpoint_mut            "No node or its weight for index {} found."
//   pathsegment(_mut)        "No edge or its weight for index {} found."
//   pathpoint_index_by_id    "PathPoint with id {} not found"
//   pathpoint_by_id          the two above, in that order
//   pathsegment_index_by_id  "PathSegment with id {} not found"
//   pathsegment_endpoints    "No endpoints for path segment {} found."
// Changes: see each function. Segment lengths are the distance of the two ends,
// √(dx² + dy²) in 32-bit floats, times 1000, rounded half away from zero, divided by
// 1000.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_model/path/path_graph.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model::path_network {

using graph::EdgeIndex;
using graph::NodeIndex;
using path::PathGraph;
using path::PathPoint;
using path::PathPointIdMap;
using path::PathPointKind;
using path::PathSegment;
using path::PathSegmentIdMap;

// The model's graph and id maps, borrowed for one operation.
struct PathNetwork {
    PathGraph& paths;
    PathPointIdMap& pathpoint_id_map;
    PathSegmentIdMap& pathsegment_id_map;
};

// A segment's two ends in the order it was added.
struct SegmentEnds {
    NodeIndex first;
    NodeIndex second;
    bool operator==(const SegmentEnds&) const = default;
};

// --- Lookups (never null on success) ---------------------------------------------------

[[nodiscard]] lib_utils::Result<const PathPoint*> pathpoint(const PathGraph& paths, NodeIndex index);
[[nodiscard]] lib_utils::Result<PathPoint*> pathpoint_mut(PathGraph& paths, NodeIndex index);
[[nodiscard]] lib_utils::Result<const PathSegment*> pathsegment(const PathGraph& paths, EdgeIndex index);
[[nodiscard]] lib_utils::Result<PathSegment*> pathsegment_mut(PathGraph& paths, EdgeIndex index);
[[nodiscard]] lib_utils::Result<NodeIndex> pathpoint_index_by_id(const PathPointIdMap& map, const PathPointId& id);
[[nodiscard]] lib_utils::Result<const PathPoint*> pathpoint_by_id(const PathGraph& paths, const PathPointIdMap& map,
                                                                  const PathPointId& id);
[[nodiscard]] lib_utils::Result<EdgeIndex> pathsegment_index_by_id(const PathGraph& paths,
                                                                   const PathSegmentIdMap& map,
                                                                   const PathSegmentId& id);
[[nodiscard]] lib_utils::Result<SegmentEnds> pathsegment_endpoints(const PathGraph& paths, EdgeIndex index);
// The points on `level` with their indices, in ascending index.
[[nodiscard]] std::vector<std::pair<NodeIndex, const PathPoint*>> pathpoint_iter_for_level(const PathGraph& paths,
                                                                                          const LevelKey& level);

// --- Changes ---------------------------------------------------------------------------

// Adds the point: a nil id gets a new random one, `idx` is set to the new index and
// the id mapped to it; logs "PathPoint {} created at {} on Level {}" (trace). An id
// that already names another point is replaced by a new random one, with the warning
// "Duplicate PathPointId detected; generating a new one". Fails only when the graph
// has no node index left: "Error adding path point: no node index left".
[[nodiscard]] lib_utils::Result<NodeIndex> add_pathpoint(PathNetwork net, PathPoint point);

// Adds a supportive point at `pos` on `level` (which need not exist) with `id` or a
// new random id and the defaults of a new point; returns its id.
[[nodiscard]] lib_utils::Result<PathPointId> add_pathpoint_at_level_pos2_id(PathNetwork net, const LevelKey& level,
                                                                           std::optional<PathPointId> id,
                                                                           lib_geometry::Pos2 pos);

// Moves the point, then updates the length of each segment touching it in ascending
// edge index; the first error is returned (the point keeps its new position and the
// lengths updated so far stay).
[[nodiscard]] lib_utils::Result<NodeIndex> move_pathpoint(PathGraph& paths, NodeIndex index, lib_geometry::Pos2 pos);

// Called when a bound target point moves to another level: the model moves the
// destination along (if its dictionary holds it) to `level` and the level's code.
using TargetPointLevelChanged =
    std::function<void(const DestinationId& destination, const LevelKey& level, const level::levels::Level& to)>;

// Moves the point `id` to `level`: "Level {} not found" when `levels` lacks it, then
// the id and point lookups' errors; a point already on `level` is left alone.
// A target point with a `destination_id` calls `on_target_moved`. Returns the previous
// level key.
[[nodiscard]] lib_utils::Result<LevelKey> set_pathpoint_level_key(PathNetwork net, const level::levels::Levels& levels,
                                                                  const PathPointId& id, const LevelKey& level,
                                                                  const TargetPointLevelChanged& on_target_moved);

// Adds a segment (new random id, weight 1.0) between two distinct occupied points not
// yet joined, then computes its length. "Error adding path segment" when the points
// are equal, either is vacant or out of range, or a segment already joins them in
// either order (and when no edge index is left). A failing length update is returned
// and the segment stays.
[[nodiscard]] lib_utils::Result<EdgeIndex> add_pathsegment(PathNetwork net, NodeIndex first, NodeIndex second);

// Adds `segment` (restoring or copying one: its id, or a new random one when nil, and
// its weight are kept; its length is computed) between the points `first` and
// `second`: the id lookups' errors first; "Path segment already exists" when a segment
// joins them in either order; "Error adding path segment" when both ids name the same
// point (a segment from a point to itself could not be read back) or no edge index is
// left. An id that already names another segment is replaced by a new random one with
// the warning "Duplicate PathSegmentId detected; generating a new one". Returns the
// segment's id.
[[nodiscard]] lib_utils::Result<PathSegmentId> add_pathsegment_with_data(PathNetwork net, const PathPointId& first,
                                                                        const PathPointId& second,
                                                                        PathSegment segment);

// Removes the segment and its map entry; nothing (and no change) for a vacant or
// missing index.
std::optional<PathSegment> remove_pathsegment(PathNetwork net, EdgeIndex index);

// Removes the point with every segment touching it and their map entries, and returns
// it; "Error removing pathpoint {}" for a vacant or missing index. (The model looks the
// point up and removes the signs standing at it first.)
[[nodiscard]] lib_utils::Result<PathPoint> remove_pathpoint_with_segments(PathNetwork net, NodeIndex index);

// Recomputes and stores the segment's length from its two ends.
[[nodiscard]] lib_utils::Result<float> update_pathsegment_length(PathGraph& paths, EdgeIndex index);
// The same for every segment in ascending edge index; the first error stops the run.
[[nodiscard]] lib_utils::Status update_all_pathsegment_length(PathGraph& paths);
// Whether every segment's stored length is the one `update_all_pathsegment_length` would
// store (bit for bit); false when a segment's ends cannot be found.
[[nodiscard]] bool all_pathsegment_lengths_current(const PathGraph& paths);

// The length of a segment between two positions (see the banner).
float segment_length(lib_geometry::Pos2 a, lib_geometry::Pos2 b);

// Refills both maps from the graph, in ascending index: a nil id becomes the fixed id
// of its index (tag "PPID" for points, "PSID" for segments), `idx` becomes the index,
// and a later element carrying an id already mapped gets a new random id, with the
// warning "Duplicate PathPointId detected; generating a new one" ("...PathSegmentId...").
// Lengths are not recomputed.
void rebuild_path_id_maps(PathNetwork net);

}  // namespace lib_model::model::path_network
