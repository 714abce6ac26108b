/*
 * Checks depth-first order, shortest-path trees and A* on graphs small enough to work out by hand.
 * Each test adds nodes and edges in a known order, wraps the graph in a whole or filtered view,
 * runs a search and compares nodes, edges or costs with literal values. Node and edge indices
 * follow the order of adding, and the expected results depend on that, so reordering an edge list
 * can change which answer is right.
 */
#include "lib_model/graph/search.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace graph_search_test {

using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;
namespace graph = lib_model::graph;

namespace {

// Nodes carry a group number (a level, say); edges their cost.
using Graph = graph::StableGraph<int, float>;

// Unwraps indices into plain numbers so that expected orders can be written as simple lists.
std::vector<std::uint32_t> values(const std::vector<NodeIndex>& nodes) {
    std::vector<std::uint32_t> out;
    for (NodeIndex n : nodes) out.push_back(n.value());
    return out;
}

// Builds a graph with `n` nodes of group 0 and the given edges (ends and cost), in
// the order listed.
Graph build(std::uint32_t n, const std::vector<std::tuple<std::uint32_t, std::uint32_t, float>>& edges) {
    // The graph starts empty, so nodes get the indices 0 to n - 1 and each edge gets its position
    // in the list. Edges may name only nodes below n.
    Graph g;
    for (std::uint32_t i = 0; i < n; ++i) (void)g.add_node(0);
    for (const auto& [a, b, c] : edges) (void)g.add_edge(NodeIndex(a), NodeIndex(b), c);
    return g;
}

const auto kEdgeCost = [](EdgeIndex, const float& c) { return c; };

}  // namespace

TEST(GraphSearch, DepthFirstVisitsInPreorderAlongAscendingEdges) {
    //   0 - 1 - 3
    //   |   |
    //   2 --+      4 (unconnected)
    const Graph g = build(5, {{0, 2, 1}, {0, 1, 1}, {1, 3, 1}, {2, 1, 1}});
    // From 0, edge 0 leads to 2 before edge 1 can lead to 1. From 2, edge 3 leads to 1, and from
    // there edge 2 leads to 3.
    EXPECT_EQ(values(graph::depth_first_order(graph::whole(g), NodeIndex(0))),
              (std::vector<std::uint32_t>{0, 2, 1, 3}));
    // At 1, edge 1 to node 0 comes before edge 3 to node 2, so 2 is reached last, through 0.
    EXPECT_EQ(values(graph::depth_first_order(graph::whole(g), NodeIndex(3))),
              (std::vector<std::uint32_t>{3, 1, 0, 2}));
    EXPECT_EQ(values(graph::depth_first_order(graph::whole(g), NodeIndex(4))), (std::vector<std::uint32_t>{4}));
    // A start that is not in the graph gives an empty order, unlike the isolated node 4, which
    // still visits itself.
    EXPECT_TRUE(graph::depth_first_order(graph::whole(g), NodeIndex(9)).empty());

    // A visitor returning false ends the walk.
    std::vector<NodeIndex> seen;
    // The second call makes the size 2, returns false and so stops the walk before node 1.
    graph::depth_first(graph::whole(g), NodeIndex(0), [&](NodeIndex n) {
        seen.push_back(n);
        return seen.size() < 2;
    });
    EXPECT_EQ(values(seen), (std::vector<std::uint32_t>{0, 2}));
}

TEST(GraphSearch, AFilteredViewNeverEntersRefusedNodesAndARefusedStartHasNoNeighbours) {
    // 0 - 1 - 2 - 3, node 2 in another group; 0 - 3 through edge 3 of cost 10.
    Graph g = build(4, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {0, 3, 10}});
    *g.node_weight(NodeIndex(2)) = 1;
    const auto same_group = [](NodeIndex, const int& group) { return group == 0; };
    const auto view = graph::filtered(g, same_group, graph::AdmitAll{});
    // Node 1 leads on only to the refused node 2, so the walk returns to 0 and reaches 3 through
    // edge 3.
    EXPECT_EQ(values(graph::depth_first_order(view, NodeIndex(0))), (std::vector<std::uint32_t>{0, 1, 3}));
    // The start is visited even when refused; nothing follows it.
    EXPECT_EQ(values(graph::depth_first_order(view, NodeIndex(2))), (std::vector<std::uint32_t>{2}));

    // The cheap route 0-1-2-3 would cost 3 but passes through node 2, which leaves the direct edge
    // of cost 10.
    const auto paths = graph::shortest_path_tree<float>(view, NodeIndex(0), kEdgeCost);
    EXPECT_EQ(paths.cost(NodeIndex(3)), 10.0f);  // not through the refused node 2
    EXPECT_FALSE(paths.reached(NodeIndex(2)));
    // Only the start itself settles, matching the depth-first result above.
    EXPECT_EQ(graph::shortest_path_tree<float>(view, NodeIndex(2), kEdgeCost).settled().size(), 1u);

    // Refused edges are never used either.
    const auto no_long_edges = [](EdgeIndex, const float& c) { return c < 5.0f; };
    // Here every node is admitted, node 2 included, and the edge of cost 10 is refused, so the
    // route is 0-1-2-3 at 1 + 1 + 1 = 3.
    const auto edge_view = graph::filtered(g, graph::AdmitAll{}, no_long_edges);
    EXPECT_EQ(graph::shortest_path_tree<float>(edge_view, NodeIndex(0), kEdgeCost).cost(NodeIndex(3)), 3.0f);
}

TEST(GraphSearch, ShortestPathTreeGivesEveryCostAndPath) {
    // 0 -1- 1 -1- 2
    //  \         /
    //   ---5----+    3 -1- 4 (another component)
    const Graph g = build(5, {{0, 1, 1}, {1, 2, 1}, {0, 2, 5}, {3, 4, 1}});
    const auto paths = graph::shortest_path_tree<float>(graph::whole(g), NodeIndex(0), kEdgeCost);
    EXPECT_EQ(paths.cost(NodeIndex(0)), 0.0f);
    // Two edges of cost 1 beat the direct edge of cost 5.
    EXPECT_EQ(paths.cost(NodeIndex(2)), 2.0f);
    // An unreached node has no cost at all, whereas the start has a cost of zero.
    EXPECT_FALSE(paths.cost(NodeIndex(3)));
    EXPECT_EQ(values(paths.path_to(NodeIndex(2))), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(paths.edges_to(NodeIndex(2)), (std::vector<EdgeIndex>{EdgeIndex(0), EdgeIndex(1)}));
    // A step holds the edge taken and the node it came from; the start has none.
    EXPECT_EQ(paths.predecessor(NodeIndex(1)), (graph::ShortestPaths<float>::Step{EdgeIndex(0), NodeIndex(0)}));
    EXPECT_FALSE(paths.predecessor(NodeIndex(0)));
    EXPECT_TRUE(paths.path_to(NodeIndex(4)).empty());
    // Settled nodes come in order of rising cost, here 0, 1 and 2, and the other component is
    // absent.
    EXPECT_EQ(values(std::vector<NodeIndex>(paths.settled().begin(), paths.settled().end())),
              (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(GraphSearch, EqualCostPathsAreChosenByTheTieRuleWhateverTheOrderOfBuilding) {
    // A diamond 0 -> {1, 2} -> 3 with all costs 1, plus a parallel edge 2 - 3.
    // Tie rule: node 1 settles before node 2, so 3 is reached through 1; between the
    // parallel edges the lower index wins.
    Graph forward = build(4, {{0, 1, 1}, {0, 2, 1}, {1, 3, 1}, {2, 3, 1}});
    // With the list reversed, 0-1 has index 3 and 0-2 has index 2. The path must still go through
    // node 1, which shows that the node index decides here and not the edge index.
    Graph backward = build(4, {{2, 3, 1}, {1, 3, 1}, {0, 2, 1}, {0, 1, 1}});
    for (const Graph* g : {&forward, &backward}) {
        const auto paths = graph::shortest_path_tree<float>(graph::whole(*g), NodeIndex(0), kEdgeCost);
        EXPECT_EQ(values(paths.path_to(NodeIndex(3))), (std::vector<std::uint32_t>{0, 1, 3}));
        // With a zero heuristic A* ranks nodes by cost alone, so it has to settle the same tie in
        // the same way as the tree.
        const auto found = graph::astar<float>(
            graph::whole(*g), NodeIndex(0), [](NodeIndex n) { return n == NodeIndex(3); }, kEdgeCost,
            [](NodeIndex) { return 0.0f; });
        ASSERT_TRUE(found);
        EXPECT_EQ(values(found->nodes), (std::vector<std::uint32_t>{0, 1, 3}));
    }
    // The second edge is listed with its ends swapped; edges work both ways, so both join 0 to 1
    // at cost 2 and edge 0 wins.
    Graph parallel = build(2, {{0, 1, 2}, {1, 0, 2}});
    const auto paths = graph::shortest_path_tree<float>(graph::whole(parallel), NodeIndex(0), kEdgeCost);
    EXPECT_EQ(paths.edges_to(NodeIndex(1)), (std::vector<EdgeIndex>{EdgeIndex(0)}));
}

TEST(GraphSearch, AStarStopsAtTheFirstGoalAndUsesTheHeuristic) {
    // Points on a line: node i at x = i; edges 0-1-2-3 of cost 1 and a detour 0-4-3.
    const Graph g = build(5, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {0, 4, 2}, {4, 3, 2}});
    const auto to3 = [](NodeIndex n) { return n == NodeIndex(3); };
    // Gives the exact remaining cost: 3, 2, 1 and 0 for nodes 0 to 3. Node 4 needs its own case
    // because the formula would give -1. The estimate must not exceed the true remaining cost, or
    // the cheapest path could be missed.
    const auto straight_line = [](NodeIndex n) { return n == NodeIndex(4) ? 2.0f : 3.0f - static_cast<float>(n.value()); };
    const auto found = graph::astar<float>(graph::whole(g), NodeIndex(0), to3, kEdgeCost, straight_line);
    ASSERT_TRUE(found);
    // The line costs 3 and the detour through node 4 costs 2 + 2 = 4.
    EXPECT_EQ(found->cost, 3.0f);
    EXPECT_EQ(values(found->nodes), (std::vector<std::uint32_t>{0, 1, 2, 3}));

    // The start may be the goal; an unreachable goal gives nothing.
    const auto at_start = graph::astar<float>(
        graph::whole(g), NodeIndex(2), [](NodeIndex n) { return n == NodeIndex(2); }, kEdgeCost,
        [](NodeIndex) { return 0.0f; });
    ASSERT_TRUE(at_start);
    EXPECT_EQ(at_start->cost, 0.0f);
    EXPECT_EQ(values(at_start->nodes), (std::vector<std::uint32_t>{2}));
    // A copy, because g is const. The added node gets index 5 and has no edges, so no search from
    // 0 can reach it.
    Graph split = g;
    (void)split.add_node(0);
    EXPECT_FALSE(graph::astar<float>(
        graph::whole(split), NodeIndex(0), [](NodeIndex n) { return n == NodeIndex(5); }, kEdgeCost,
        [](NodeIndex) { return 0.0f; }));
}

TEST(GraphSearch, EdgesWhoseCostIsNotANumberAreNeverUsed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Ordered comparisons with NaN are false, so such a cost cannot be ranked. The direct edge 0-1
    // must drop out, leaving 0-2-1 at cost 2.
    const Graph g = build(3, {{0, 1, nan}, {0, 2, 1}, {2, 1, 1}});
    const auto paths = graph::shortest_path_tree<float>(graph::whole(g), NodeIndex(0), kEdgeCost);
    EXPECT_EQ(paths.cost(NodeIndex(1)), 2.0f);
    EXPECT_EQ(values(paths.path_to(NodeIndex(1))), (std::vector<std::uint32_t>{0, 2, 1}));
}

TEST(GraphSearch, OneSearchObjectServesManySearches) {
    // A grid of 5 x 5 with unit costs, searched from each corner in turn through one
    // object; each result equals that of a fresh search.
    Graph g;
    for (int i = 0; i < 25; ++i) (void)g.add_node(0);
    for (std::uint32_t r = 0; r < 5; ++r) {
        for (std::uint32_t c = 0; c < 5; ++c) {
            // Nodes are numbered row by row. The checks on c and r below stop at the last column
            // and row, so node 4 is not joined to node 5, which starts the next row.
            const std::uint32_t i = r * 5 + c;
            if (c < 4) (void)g.add_edge(NodeIndex(i), NodeIndex(i + 1), 1.0f);
            if (r < 4) (void)g.add_edge(NodeIndex(i), NodeIndex(i + 5), 1.0f);
        }
    }
    // Declared outside the loop so that each search must discard the previous one's results. A
    // leftover from start 0 would show at start 4, where node 0 has to cost 4 and not 0.
    graph::ShortestPaths<float> reused;
    for (std::uint32_t start : {0u, 4u, 20u, 24u, 12u}) {
        reused.search(graph::whole(g), NodeIndex(start), kEdgeCost);
        const auto fresh = graph::shortest_path_tree<float>(graph::whole(g), NodeIndex(start), kEdgeCost);
        for (std::uint32_t n = 0; n < 25; ++n) {
            EXPECT_EQ(reused.cost(NodeIndex(n)), fresh.cost(NodeIndex(n)));
            EXPECT_EQ(reused.path_to(NodeIndex(n)), fresh.path_to(NodeIndex(n)));
        }
    }
    EXPECT_EQ(reused.cost(NodeIndex(0)), 4.0f);  // from 12, the centre
    // Many paths cost 4, and the tie rule picks this one: 7 settles before 11, then 2 before 6, so
    // 1 is reached from 2, and then 1 before 5, so 0 is reached from 1.
    EXPECT_EQ(values(reused.path_to(NodeIndex(0))), (std::vector<std::uint32_t>{12, 7, 2, 1, 0}));
}

}  // namespace graph_search_test
