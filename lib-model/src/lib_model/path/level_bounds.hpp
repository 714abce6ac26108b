#pragma once
// The rectangle each level's path points span, kept while the path network stays as it
// was.
//
// `points_rect(graph, level)` is the rectangle holding the origin and every point of
// `level` (a NaN coordinate yields to the other value): the rectangles of every level
// are made in one pass over the points when the graph's revision
// (lib_model/graph/revision.hpp) is not the one they were made at, so a view that fits
// its level every frame looks at the points only after a change of the network. With
// the kept index checks on (lib_model/kept_index_checks.hpp) each answer is compared
// with a walk over the points, and a difference stops the program. Any number of
// threads under the model's read lock may ask at once (a mutex of its own guards the
// kept rectangles: a leaf under the model lock).

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/path/path_graph.hpp"

namespace lib_model::path {

// The rectangle widened to hold `p`; a NaN coordinate yields to the other value.
void widen_rect(lib_geometry::Rect& rect, lib_geometry::Pos2 p);

// The rectangle holding the origin and every point of `level`, by a walk over the points.
[[nodiscard]] lib_geometry::Rect scanned_points_rect(const PathGraph& graph, const LevelKey& level);

class KeptLevelBounds {
public:
    [[nodiscard]] lib_geometry::Rect points_rect(const PathGraph& graph, const LevelKey& level) const;

private:
    mutable std::mutex mutex_;
    mutable bool made_ = false;
    mutable std::uint64_t revision_ = 0;  // the graph's revision when `rects_` were made
    mutable std::unordered_map<LevelKey, lib_geometry::Rect> rects_;
};

}  // namespace lib_model::path
