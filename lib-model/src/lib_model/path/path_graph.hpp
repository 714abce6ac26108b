#pragma once
// The path graph: path points as nodes and path segments as edges of one stable,
// undirected graph (lib_model/graph/stable_graph.hpp), and the two id maps that find
// an element's index from its id: the points' map keeps each id beside its index
// (lib_model/path/path_id_map.hpp); the segments' map keeps only the index and hash
// bits, the id read back from the segment (lib_model/path/path_id_index.hpp, with
// `segment_id_at`), as a network has several times more segments than points.
//
// Stored form (the value of the model's `paths`): the graph form of
// lib_model/graph/stored_graph.hpp with the points and segments in their own forms
// (lib_model/path/path_point.hpp). The id maps are not stored; after reading they are
// empty until the network rebuilds them (lib_model/model/path_network.hpp).

#include "lib_model/graph/index.hpp"
#include "lib_model/graph/stable_graph.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/path/path_id_index.hpp"
#include "lib_model/path/path_id_map.hpp"
#include "lib_model/path/path_point.hpp"
#include "lib_utils/stored.hpp"

namespace lib_model::path {

using graph::EdgeIndex;
using graph::NodeIndex;

using PathGraph = graph::StableGraph<PathPoint, PathSegment>;
// Looked up by id, never iterated for anything that is shown or stored.
using PathPointIdMap = PathIdMap<PathPointId, NodeIndex>;
using PathSegmentIdMap = PathIdIndex<PathSegmentId, EdgeIndex>;

// The id of the segment at an index the segments' map holds, for its lookups.
inline auto segment_id_at(const PathGraph& paths) {
    return [&paths](EdgeIndex e) -> const PathSegmentId& { return paths.edge_weight(e)->id; };
}

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, PathGraph& out);
void to_json(lib_utils::json::Writer& w, const PathGraph& graph);

}  // namespace lib_model::path
