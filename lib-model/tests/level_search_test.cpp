// The level search against the general least-cost search on shapes that small random
// projects do not reach: a front wider than the queue's ordered array (the queue turns
// into a heap), and segments of length zero (keys equal to or below the last one taken);
// and which of its two queues it keeps on which levels.

#include "lib_model/routing/level_graph.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "lib_model/graph/search.hpp"
#include "lib_model/path/path_graph.hpp"

namespace level_search_test {

namespace {

using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;
using lib_model::path::PathGraph;
using lib_model::path::PathPoint;
using lib_model::path::PathPointKind;
using lib_model::path::PathSegment;
using lib_model::routing::kNoLocalPoint;
using lib_model::routing::LevelGraph;
using lib_model::routing::LevelSearch;
namespace graph = lib_model::graph;

struct Shape {
    const char* name;
    std::uint32_t hubs;    // points joined to every spoke
    std::uint32_t spokes;  // points around the hubs, each joined to the next one now and then
    std::vector<float> lengths;
};

// Hubs first, then spokes; every third point a target, a few on another level.
PathGraph build(const Shape& shape, std::mt19937& random, const LevelKey& level, const LevelKey& other) {
    PathGraph g;
    std::vector<NodeIndex> points;
    const std::uint32_t n = shape.hubs + shape.spokes;
    for (std::uint32_t i = 0; i < n; ++i) {
        PathPoint point;
        point.id = PathPointId(lib_utils::Uuid::from_u64_pair(random(), i + 1));
        point.kind = i % 3 == 2 ? PathPointKind::TargetPoint : PathPointKind::PathPoint;
        point.level_key = random() % 20 == 0 ? other : level;
        points.push_back(*g.add_node(point));
    }
    const auto segment = [&] {
        PathSegment s;
        s.length = shape.lengths[random() % shape.lengths.size()];
        return s;
    };
    // Spokes joined in a shuffled order, so that a hub's steps do not come in point order.
    std::vector<std::uint32_t> order;
    for (std::uint32_t s = shape.hubs; s < n; ++s) order.push_back(s);
    std::shuffle(order.begin(), order.end(), random);
    for (const std::uint32_t s : order) {
        for (std::uint32_t h = 0; h < shape.hubs; ++h) {
            (void)g.add_edge(points[h], points[s], segment());
        }
        if (s + 1 < n && random() % 2 == 0) (void)g.add_edge(points[s], points[s + 1], segment());
    }
    return g;
}

// A search of `g`'s `level` from `start`, never entering `excluded` (a point of no
// level: none), settles, costs and links every target as the general search does.
void expect_as_the_general_search(const PathGraph& g, const LevelKey& level, NodeIndex start, NodeIndex excluded) {
    std::vector<std::uint32_t> local_of_slot;
    const LevelGraph levels = LevelGraph::build(g, level, local_of_slot);
    const auto* excluded_point = g.node_weight(excluded);
    const std::uint32_t excluded_local =
        excluded_point != nullptr && excluded_point->level_key == level ? local_of_slot[excluded.slot()] : kNoLocalPoint;
    LevelSearch search;
    search.run(levels, local_of_slot[start.slot()], excluded_local);
    const auto view = graph::filtered(
        g, [&](NodeIndex n, const PathPoint& p) { return n != excluded && p.level_key == level; }, graph::AdmitAll{});
    graph::ShortestPaths<float> expected;
    expected.search(view, start, [](EdgeIndex, const PathSegment& s) { return s.length; });
    for (const std::uint32_t target : levels.targets_by_id) {
        const NodeIndex node = levels.nodes[target];
        const auto cost = expected.cost(node);
        ASSERT_EQ(search.reached(target), cost.has_value()) << node.value();
        if (!cost) continue;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(search.cost(target)), std::bit_cast<std::uint32_t>(*cost));
        const auto path = expected.path_to(node);
        std::vector<NodeIndex> found;
        for (std::uint32_t p = target; p != kNoLocalPoint; p = search.predecessor(p)) {
            found.insert(found.begin(), levels.nodes[p]);
        }
        EXPECT_EQ(found, path) << node.value();
        EXPECT_EQ(search.depth(target) + 1, path.size());
    }
}

}  // namespace

TEST(LevelSearch, SettlesAndLinksTargetsAsTheGeneralSearch) {
    const std::vector<Shape> shapes{
        {"a front of a thousand", 2, 1000, {1.0f, 2.0f, 0.5f}},
        {"lengths of zero", 3, 60, {0.0f, 0.0f, 1.0f, 0.25f}},
        {"all lengths zero", 2, 300, {0.0f}},
        {"a chain with uneven lengths", 1, 400, {0.1f, 3.7f, 1e-7f, 1000.0f}},
        // Keys put far in from the back of the ordered array, ties among them.
        {"a front below the heap's with ties", 1, 200, {1.0f, 1.0f, 2.0f, 0.0f, 9.5f}},
        {"a wide front of near and far steps", 3, 2000, {0.001f, 1e6f, 3.5f, 0.0f, 7e-30f}},
        // Lengths within a small ratio of one another: the bucket queue, with many points
        // reached at equal costs from several others.
        {"two lengths, costs reached many ways", 4, 500, {1.0f, 2.0f}},
        {"the lengths of a corridor grid", 2, 1500, {2.9f, 3.2f, 3.37f, 4.5f, 4.61f, 3.2f}},
        {"a step 64 times the shortest", 1, 300, {0.25f, 16.0f, 0.5f}},
        // Sums beyond the largest float: costs run into infinity.
        {"lengths whose sums overflow", 2, 200, {2e38f, 1e38f, 3e38f}},
    };
    const LevelKey level(lib_utils::Uuid::from_u64_pair(1, 1));
    const LevelKey other(lib_utils::Uuid::from_u64_pair(1, 2));
    for (const Shape& shape : shapes) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(fmt::format("{}, seed {}", shape.name, seed));
            std::mt19937 random(seed);
            const PathGraph g = build(shape, random, level, other);
            // From a spoke, never entering the first hub (when it is on the level).
            const NodeIndex start(shape.hubs);
            if (g.node_weight(start)->level_key != level) continue;
            expect_as_the_general_search(g, level, start, NodeIndex(0));
        }
    }
}

// Costs that run into infinity: from S through P, the target Y lies at infinity on two
// ways of different length, each step as long as a float allows. Whatever the order of
// the points' numbers, the level search links Y as the general search does.
TEST(LevelSearch, CostsRunningIntoInfinityAreLinkedAsTheGeneralSearchLinksThem) {
    const LevelKey level(lib_utils::Uuid::from_u64_pair(1, 1));
    // S, P, A, R, R', Y; the steps S-P, P-A, P-R, A-R', R-Y, R'-Y.
    const std::array<std::pair<int, int>, 6> steps{{{0, 1}, {1, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 5}}};
    std::array<int, 6> order{0, 1, 2, 3, 4, 5};  // the points in the order they are numbered
    do {
        SCOPED_TRACE(fmt::format("numbered in the order {}", fmt::join(order, " ")));
        PathGraph g;
        std::array<NodeIndex, 6> nodes;
        for (const int n : order) {
            PathPoint p;
            p.id = PathPointId(lib_utils::Uuid::from_u64_pair(9, static_cast<std::uint64_t>(n) + 1));
            p.kind = n == 5 ? PathPointKind::TargetPoint : PathPointKind::PathPoint;
            p.level_key = level;
            nodes[static_cast<std::size_t>(n)] = *g.add_node(p);
        }
        for (const auto& [from, to] : steps) {
            PathSegment segment;
            segment.length = 2e38f;
            (void)g.add_edge(nodes[static_cast<std::size_t>(from)], nodes[static_cast<std::size_t>(to)], segment);
        }
        expect_as_the_general_search(g, level, nodes[0], NodeIndex(1000));
    } while (std::next_permutation(order.begin(), order.end()));
}

// The search keeps its queue in buckets on every level whose steps are all finite, above
// zero, within 64 times one another and sum to under 2^20 shortest steps, and in order
// on every other, whether over the whole level or the part a point reaches.
TEST(LevelSearch, KeepsItsQueueInBucketsExactlyOnTheLevelsWhoseStepsAllowIt) {
    using Queue = LevelSearch::Queue;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<Shape, Queue>> cases{
        {{"the lengths of a corridor grid", 2, 300, {2.9f, 3.2f, 3.37f, 4.5f, 4.61f}}, Queue::Buckets},
        {{"one length", 1, 300, {1.0f}}, Queue::Buckets},
        {{"a step 64 times the shortest", 1, 300, {0.25f, 16.0f, 0.5f}}, Queue::Buckets},
        {{"a step just beyond 64 times the shortest", 1, 300, {0.25f, std::nextafter(16.0f, 17.0f)}}, Queue::Ordered},
        {{"a length of zero", 1, 300, {0.0f, 1.0f}}, Queue::Ordered},
        {{"a negative length", 1, 300, {-1.0f, 1.0f}}, Queue::Ordered},
        {{"an infinite length", 1, 300, {infinity, 1.0f}}, Queue::Ordered},
        // Segments whose length is not a number are no steps.
        {{"lengths that are not numbers beside others", 1, 300, {nan, 1.0f, 2.0f}}, Queue::Buckets},
        {{"lengths whose sums overflow", 1, 300, {2e38f, 1e38f, 3e38f}}, Queue::Ordered},
        {{"lengths 64 apart summing to far below 2^20 of the shortest", 1, 300, {1.0f, 64.0f}}, Queue::Buckets},
        {{"lengths 64 apart summing to over 2^20 of the shortest", 1, 14000, {1.0f, 64.0f}}, Queue::Ordered},
    };
    const LevelKey level(lib_utils::Uuid::from_u64_pair(1, 1));
    const LevelKey other(lib_utils::Uuid::from_u64_pair(1, 2));
    LevelSearch search;
    for (const auto& [shape, expected] : cases) {
        SCOPED_TRACE(shape.name);
        std::mt19937 random(1);
        const PathGraph g = build(shape, random, level, other);
        // From the hub, which every spoke on the level is joined to.
        const NodeIndex hub(0);
        ASSERT_EQ(g.node_weight(hub)->level_key, level);
        std::vector<std::uint32_t> local_of_slot;
        const LevelGraph whole = LevelGraph::build(g, level, local_of_slot);
        search.run(whole, local_of_slot[hub.slot()], kNoLocalPoint);
        EXPECT_EQ(search.queue(), expected);
        const LevelGraph part = LevelGraph::build_reachable(g, hub, local_of_slot);
        search.run(part, local_of_slot[hub.slot()], kNoLocalPoint);
        EXPECT_EQ(search.queue(), expected);
    }
}

// Searches run one after another may share the queue's array (as the first hops of a
// decision point do): over graphs of different sizes taken in turn, each search settles,
// costs and links every point as the same search with an array of its own.
TEST(LevelSearch, SearchesSharingTheQueueArraySearchAsWithTheirOwn) {
    // The smallest first: the array grows for the later ones.
    const std::vector<Shape> shapes{
        {"lengths of zero", 3, 60, {0.0f, 0.0f, 1.0f, 0.25f}},
        {"a front of a thousand", 2, 1000, {1.0f, 2.0f, 0.5f}},
        {"a chain with uneven lengths", 1, 400, {0.1f, 3.7f, 1e-7f, 1000.0f}},
    };
    const LevelKey level(lib_utils::Uuid::from_u64_pair(1, 1));
    const LevelKey other(lib_utils::Uuid::from_u64_pair(1, 2));
    std::vector<PathGraph> graphs;
    std::vector<LevelGraph> levels;
    for (const Shape& shape : shapes) {
        std::mt19937 random(7);
        graphs.push_back(build(shape, random, level, other));
        std::vector<std::uint32_t> local_of_slot;
        levels.push_back(LevelGraph::build(graphs.back(), level, local_of_slot));
    }
    std::vector<std::uint64_t> shared;
    LevelSearch with_shared;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t g = 0; g < levels.size(); ++g) {
            const LevelGraph& graph = levels[g];
            for (std::uint32_t start = 0; start < graph.size(); start += 37) {
                SCOPED_TRACE(fmt::format("{}, start {}", shapes[g].name, start));
                const std::uint32_t excluded = (start + 1) % static_cast<std::uint32_t>(graph.size());
                LevelSearch own;
                own.run(graph, start, excluded);
                with_shared.run(graph, start, excluded, shared);
                for (std::uint32_t p = 0; p < graph.size(); ++p) {
                    ASSERT_EQ(with_shared.reached(p), own.reached(p)) << p;
                    if (!own.reached(p)) continue;
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(with_shared.cost(p)), std::bit_cast<std::uint32_t>(own.cost(p)));
                    EXPECT_EQ(with_shared.predecessor(p), own.predecessor(p));
                    EXPECT_EQ(with_shared.depth(p), own.depth(p));
                }
            }
        }
    }
}

// The graph of the part of a level one point reaches holds every point a search from
// there can reach, and a search over it settles, costs and links each target as a
// search over the whole level does.
TEST(LevelSearch, ThePartAPointReachesSearchesAsTheWholeLevel) {
    const std::vector<Shape> shapes{
        {"hubs and spokes", 2, 200, {1.0f, 2.0f, 0.5f}},
        {"broken chains", 0, 300, {0.1f, 3.7f, 1.0f}},
        {"lengths of zero", 3, 60, {0.0f, 0.0f, 1.0f, 0.25f}},
        {"lengths that are not numbers", 2, 80, {1.0f, std::numeric_limits<float>::quiet_NaN()}},
    };
    const LevelKey level(lib_utils::Uuid::from_u64_pair(1, 1));
    const LevelKey other(lib_utils::Uuid::from_u64_pair(1, 2));
    LevelSearch whole_search;
    LevelSearch part_search;
    int partial = 0;
    for (const Shape& shape : shapes) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(fmt::format("{}, seed {}", shape.name, seed));
            std::mt19937 random(seed);
            const PathGraph g = build(shape, random, level, other);
            std::vector<std::uint32_t> whole_local;
            const LevelGraph whole = LevelGraph::build(g, level, whole_local);
            for (std::uint32_t from = 0; from < g.node_bound(); from += 7) {
                const NodeIndex start(from);
                if (g.node_weight(start)->level_key != level) continue;
                std::vector<std::uint32_t> part_local;
                const LevelGraph part = LevelGraph::build_reachable(g, start, part_local);
                if (part.size() < whole.size()) ++partial;
                // Never entering the first hub, when it is on the level and is not the start.
                const NodeIndex excluded(0);
                const bool excludes = from != 0 && g.node_weight(excluded)->level_key == level;
                const std::uint32_t part_excluded =
                    excludes && part_local[excluded.slot()] < part.size() &&
                            part.nodes[part_local[excluded.slot()]] == excluded
                        ? part_local[excluded.slot()]
                        : kNoLocalPoint;
                whole_search.run(whole, whole_local[start.slot()],
                                 excludes ? whole_local[excluded.slot()] : kNoLocalPoint);
                part_search.run(part, part_local[start.slot()], part_excluded);
                // Ascending node index, as in the whole level.
                EXPECT_TRUE(std::is_sorted(part.nodes.begin(), part.nodes.end()));
                for (const std::uint32_t target : whole.targets_by_id) {
                    const NodeIndex node = whole.nodes[target];
                    const std::uint32_t local =
                        node.slot() < part_local.size() ? part_local[node.slot()] : kNoLocalPoint;
                    const bool in_part = local < part.size() && part.nodes[local] == node;
                    if (!in_part) {
                        EXPECT_FALSE(whole_search.reached(target)) << node.value();
                        continue;
                    }
                    ASSERT_EQ(part_search.reached(local), whole_search.reached(target)) << node.value();
                    if (!whole_search.reached(target)) continue;
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(part_search.cost(local)),
                              std::bit_cast<std::uint32_t>(whole_search.cost(target)));
                    EXPECT_EQ(part_search.depth(local), whole_search.depth(target));
                    std::vector<NodeIndex> a;
                    std::vector<NodeIndex> b;
                    for (std::uint32_t p = local; p != kNoLocalPoint; p = part_search.predecessor(p)) {
                        a.push_back(part.nodes[p]);
                    }
                    for (std::uint32_t p = target; p != kNoLocalPoint; p = whole_search.predecessor(p)) {
                        b.push_back(whole.nodes[p]);
                    }
                    EXPECT_EQ(a, b) << node.value();
                }
            }
        }
    }
    // Some starts reach only a part of their level.
    EXPECT_GT(partial, 0);
}

}  // namespace level_search_test
