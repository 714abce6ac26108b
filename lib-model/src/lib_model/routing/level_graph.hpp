#pragma once
// One level's path network in compact arrays, for the many route searches of a
// generation run.
//
// `LevelGraph`: the level's points numbered locally in ascending node index (so local
// order is node-index order), each with its id and whether it is a target point, and
// each point's steps to its neighbours on the same level in the graph's adjacency order
// (ascending edge index) with the segment's length. Steps to another level, a segment
// from a point to itself and one whose length is not a number are left out, since no
// search takes them. Also the level's target points in ascending id. Built from the
// graph as it is; later changes of the graph are not followed.
//
// `LevelSearch`: the single-source least-cost search over a `LevelGraph` from one point,
// never entering one excluded point (the decision point). It settles and links points
// exactly as `graph::ShortestPaths` does over the filtered graph
// (lib_model/graph/search.hpp): ascending cost, equal costs in ascending node index; a
// point's predecessor is the first settled point that reached it at its final cost,
// through its earliest step. It may stop once every target point of the level is
// settled: what it tells of a settled point never changes after its settling.
//
// Where the level's steps allow it (see `LevelGraph::buckets_per_unit`), the search keeps
// its queue in buckets of costs instead: a bucket spans a quarter of the level's shortest
// step, so a step taken from a point lands at least three buckets further on, and the
// points of one bucket cannot reach one another at a lower cost. Their costs are final
// when their bucket comes up, and they are settled in any order; the predecessor a point
// keeps among those that reach it at its final cost is the one whose (cost, local number)
// is least, the one the ordered settling would have settled first. Every target is
// settled, costed and linked as by the ordered search, and so is every point on a
// target's path; once the last target is settled, the two may have settled different
// other points.
//
// Otherwise its queue holds each (cost, point) pair as one 64-bit key whose integer
// order is the settling order. The keys wait in ascending order in one array, taken
// from its front and each new one put in its place from the back: a new key's cost is
// the least queued cost plus a step, so it mostly belongs among the last few (the slots
// taken from the front hold 0, below every key, so the move stops there unchecked).
// Once 256 keys are queued after a point's steps, the queue turns into a binary heap
// for the rest of the search, which bounds the cost of a wide front. Either way the
// keys come out in ascending order, whatever the lengths, and no two queued keys are
// equal (a point is queued again only at a lower cost), so the settling order does not
// depend on how the queue keeps them. A point queued again leaves its earlier key
// behind: that key is greater than the new one, so it comes out after the point is
// settled and is passed over. One search queues at most one key per step of the graph
// (each step is taken once, from its settled point) plus the start's, so one array of
// that size and one slot more, kept from search to search (and shared by searches run
// one after another), holds the queue, and as well the bucket queue's entries.

#include <cstddef>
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
    // A step: the neighbour's local number and the segment's length, side by side for
    // the search that reads both.
    struct Step {
        std::uint32_t to = 0;
        float length = 0.0f;
        bool operator==(const Step&) const = default;
    };
    std::vector<std::uint32_t> step_begin;  // by local number, and one past the last
    std::vector<Step> steps;
    std::vector<std::uint32_t> targets_by_id;  // the target points' local numbers, ascending id
    // The search's buckets per unit of cost: four over the shortest step. 0 (the ordered
    // queue) when a step's length is not finite or not above zero, when the longest step
    // is more than 64 times the shortest (buckets too sparse to pay), when the sum of all
    // lengths is 2^20 shortest steps or more (a float sum's rounding is then no longer
    // well below a step), or when twice that sum is beyond the largest float (a cost may
    // run into infinity). Set by `build` and `build_reachable` from the steps.
    double buckets_per_unit = 0.0;
    // The buckets a search keeps at once (a power of two above the buckets the longest
    // step spans, and room for rounding).
    std::uint32_t bucket_ring = 0;
    // With the bucket queue: two first segments whose lengths differ by more than this
    // give routes that no rounding makes equal when they go on alike (twice the float
    // spacing at twice the sum of all steps' lengths, above any route's distance). 0
    // without the bucket queue.
    float tie_gap = 0.0f;

    std::size_t size() const { return nodes.size(); }

    // The level's graph; `local_of_slot` (one entry per node slot of `paths`) gets the
    // local number of each of the level's points, other entries are left alone.
    static LevelGraph build(const path::PathGraph& paths, const LevelKey& level,
                            std::vector<std::uint32_t>& local_of_slot);
    // The graph of the points of `from`'s level that can be reached from `from` without
    // leaving the level (`from` among them), numbered and linked as in the level's whole
    // graph: a search from any of them settles, costs and links every target it can reach,
    // and the points on their paths, as over the whole level (the part may keep its
    // queue otherwise than the whole level does). Found by a walk from `from`, so its
    // cost follows the part of the level it covers, not the whole network.
    static LevelGraph build_reachable(const path::PathGraph& paths, graph::NodeIndex from,
                                      std::vector<std::uint32_t>& local_of_slot);
};

class LevelSearch {
public:
    // Searches from `start`, never entering `excluded` (kNoLocalPoint: none); replaces
    // the previous result.
    void run(const LevelGraph& graph, std::uint32_t start, std::uint32_t excluded) {
        (void)run(graph, start, excluded, keys_);
    }
    // The same with the queue's array in `keys`, which searches run one after another
    // may share (only a running search uses it), searching no further from a point that
    // one of `ahead` (searches run before over the same graph) settled at no higher cost.
    // Only a search kept in buckets leaves points out (its lengths are all above zero);
    // true when it left any out. For a decision point that keeps its best route per
    // target: when A's first segment is no longer than B's, and A is preferred to B at
    // equal distances (or of equal weight with a segment shorter by more than `tie_gap`,
    // so that their distances cannot come out equal), every route of B through such a
    // point loses to A's route to the same target, whatever the rounding, since a float
    // sum of the same lengths from a start no higher ends no higher. The route that wins
    // a target is therefore found whole, with the same cost and path as without `ahead`;
    // the other first hops' routes may come out longer or not at all.
    bool run(const LevelGraph& graph, std::uint32_t start, std::uint32_t excluded, std::vector<std::uint64_t>& keys,
             std::span<const LevelSearch* const> ahead = {});

    // Whether the search settled the point (every target point it can reach is).
    bool reached(std::uint32_t point) const { return state_[point] == kSettled; }
    // The cost of a settled point.
    float cost(std::uint32_t point) const { return reach_[point].cost; }
    // The point a settled point was reached from; kNoLocalPoint for the start.
    std::uint32_t predecessor(std::uint32_t point) const { return reach_[point].predecessor; }
    // The number of steps from the start to a settled point.
    std::uint32_t depth(std::uint32_t point) const { return reach_[point].depth; }

    // How the last search kept its queue: not at all when the level has no target point
    // (nothing was searched), else ordered keys or buckets of costs (see the banner).
    enum class Queue : std::uint8_t { None, Ordered, Buckets };
    Queue queue() const { return queue_; }
    // The points the last search settled and searched no further from, since a search
    // ahead had reached them at no higher cost.
    std::uint32_t left_out() const { return left_out_; }

private:
    void run_ordered(const LevelGraph& graph, std::uint32_t start, std::vector<std::uint64_t>& keys);
    bool run_in_buckets(const LevelGraph& graph, std::uint32_t start, std::vector<std::uint64_t>& entries,
                        std::span<const LevelSearch* const> ahead);

    static constexpr std::uint8_t kUnseen = 0;
    static constexpr std::uint8_t kQueued = 1;
    static constexpr std::uint8_t kSettled = 2;
    static constexpr std::uint8_t kExcluded = 3;

    // What the search knows of a point, side by side for the steps that read and write
    // them together.
    struct Reach {
        float cost;
        std::uint32_t predecessor;
        std::uint32_t depth;
    };
    std::vector<Reach> reach_;
    std::vector<std::uint8_t> state_;
    // The queue's keys (see the banner), room for every key one search can queue, when
    // the caller gives none.
    std::vector<std::uint64_t> keys_;
    // The first entry of each bucket in the ring (bucket queue only).
    std::vector<std::uint32_t> bucket_heads_;
    Queue queue_ = Queue::None;
    std::uint32_t left_out_ = 0;
};

}  // namespace lib_model::routing
