#pragma once
// One level's path network in compact arrays, for the many route searches of a
// generation run.
//
// `LevelGraph`: the level's points numbered locally in ascending node index (so local
// order is node-index order), each with its id and whether it is a target point, and
// each point's steps to its neighbours on the same level in the graph's adjacency order
// (ascending edge index) with the segment's length. Steps to another level and a
// segment from a point to itself are left out, since no search takes them. Built from
// the graph as it is; later changes of the graph are not followed.
//
// `LevelSearch`: the single-source least-cost search over a `LevelGraph` from one point,
// never entering one excluded point (the decision point). It settles and links points
// exactly as `graph::ShortestPaths` does over the filtered graph
// (lib_model/graph/search.hpp): ascending cost, equal costs in ascending node index; a
// point's predecessor is the first settled point that reached it at its final cost,
// through its earliest step; a segment whose length is not a number is never used.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/path/path_graph.hpp"

namespace lib_model::routing {

inline constexpr std::uint32_t kNoLocalPoint = std::numeric_limits<std::uint32_t>::max();

struct LevelGraph {
    std::vector<graph::NodeIndex> nodes;   // by local number
    std::vector<PathPointId> ids;          // by local number
    std::vector<std::uint8_t> is_target;   // by local number: a target point
    std::vector<std::uint32_t> step_begin;  // by local number, and one past the last
    std::vector<std::uint32_t> step_to;     // the neighbour's local number
    std::vector<float> step_length;         // the segment's length

    std::size_t size() const { return nodes.size(); }
    std::span<const std::uint32_t> steps_to(std::uint32_t point) const {
        return {step_to.data() + step_begin[point], step_to.data() + step_begin[point + 1]};
    }

    // The level's graph; `local_of_slot` (one entry per node slot of `paths`) gets the
    // local number of each of the level's points, other entries are left alone.
    static LevelGraph build(const path::PathGraph& paths, const LevelKey& level,
                            std::vector<std::uint32_t>& local_of_slot);
};

class LevelSearch {
public:
    // Searches from `start`, never entering `excluded` (kNoLocalPoint: none); replaces
    // the previous result.
    void run(const LevelGraph& graph, std::uint32_t start, std::uint32_t excluded);

    // The settled points in the order settled (ascending cost).
    std::span<const std::uint32_t> settled() const { return settled_; }
    // The cost of a settled point.
    float cost(std::uint32_t point) const { return cost_[point]; }
    // The point a settled point was reached from; kNoLocalPoint for the start.
    std::uint32_t predecessor(std::uint32_t point) const { return predecessor_[point]; }

private:
    struct Entry {
        std::uint64_t key;  // the cost's order, then the local number (in the low half)
        float cost;
    };

    std::vector<float> cost_;
    std::vector<std::uint32_t> predecessor_;
    std::vector<std::uint8_t> state_;
    std::vector<std::uint32_t> settled_;
    std::vector<Entry> queue_;
};

}  // namespace lib_model::routing
