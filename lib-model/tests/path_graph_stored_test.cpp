/*
 * Checks how a PathGraph is stored as JSON: written out, read back, and refused when the text
 * breaks a rule. Small builders produce node, edge and whole-graph text in the writer's own form,
 * so tests can compare output exactly or slip in one fault. Reading runs along two routes,
 * straight from text with from_text, or through a parsed Value with from_json or read, and both
 * must agree on graphs and errors. Throughout, slot numbers matter: vacant node slots are listed
 * as holes and vacant edge slots stand as null, so surviving indices do not move.
 */
#include "lib_model/path/path_graph.hpp"

#include <random>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_utils/json.hpp"

namespace path_graph_stored_test {

namespace json = lib_utils::json;
using json_text::read_error;
using json_text::write;
using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;
using lib_model::path::PathGraph;
using lib_model::path::PathPoint;
using lib_model::path::PathSegment;

namespace {

// A point as the writer writes it, told apart by its name and idx.
std::string point(const char* name, int idx) {
    // The idx fills both the x coordinate and the idx field. Field order and number forms must
    // match the writer's exactly, because kHoles is built from this text and compared whole with a
    // written graph. Doubled braces come out as single ones.
    return fmt::format(
        R"({{"id":"00000000-0000-0000-0000-000000000000","pos2":{{"x":{}.0,"y":0.0}},"kind":"PathPoint",)"
        R"("only_keep_best_route_per_target":true,"first_hop_consistency_aggregation_guard":false,)"
        R"("name":"{}","comment":"","level_key":"8d2c1f4e-7a3b-4c5d-9e6f-0a1b2c3d4e5f",)"
        R"("destination_id":null,"idx":{},"label_rayon":{{"x":0.70710677,"y":-0.70710677}}}})",
        idx, name, idx);
}

std::string segment(int idx) {
    return fmt::format(R"({{"id":"00000000-0000-0000-0000-000000000000","length":2.0,"weight":1.0,"idx":{}}})", idx);
}

// Holes and edges are pasted in as raw JSON, which lets callers pass wrong types, bad orders or
// short tuples that a real graph could not produce. Only the nodes are joined here, with a comma
// before each one but the first.
std::string graph_text(const std::vector<std::string>& nodes, const std::string& holes, const std::string& edges) {
    std::string list;
    for (const auto& n : nodes) list += (list.empty() ? "" : ",") + n;
    return fmt::format(R"({{"nodes":[{}],"node_holes":{},"edge_property":"undirected","edges":{}}})", list, holes,
                       edges);
}

// Points in slots 0, 2 and 4; edges 0 (0-2) and 2 (4-2), edge slot 1 vacant.
const std::string kHoles = graph_text({point("a", 0), point("c", 2), point("e", 4)}, "[1,3]",
                                      fmt::format("[[0,2,{}],null,[4,2,{}]]", segment(0), segment(2)));

// Gives "index:name" for each node the graph lists. Vacant slots do not appear, so a gap in the
// numbers shows a hole: kHoles gives 0:a, 2:c, 4:e.
std::vector<std::string> names(const PathGraph& g) {
    std::vector<std::string> out;
    for (const auto& n : g.nodes()) out.push_back(fmt::format("{}:{}", n.index.value(), n.weight.name));
    return out;
}

PathPoint named(const char* name) {
    PathPoint p;
    p.name = name;
    return p;
}

}  // namespace

TEST(PathGraphStored, AnEmptyGraph) {
    EXPECT_EQ(write(PathGraph()), R"({"nodes":[],"node_holes":[],"edge_property":"undirected","edges":[]})");
    EXPECT_EQ(*json::from_text<PathGraph>(R"({"nodes":[],"node_holes":[],"edge_property":"undirected","edges":[]})"),
              PathGraph());
}

TEST(PathGraphStored, HolesKeepEveryIndexThroughAWriteAndARead) {
    // The listed nodes carry no slot number of their own; they fill, in order, the slots that the
    // hole list leaves free. With holes 1 and 3, the three nodes land in 0, 2 and 4.
    const PathGraph g = *json::from_text<PathGraph>(kHoles);
    EXPECT_EQ(names(g), (std::vector<std::string>{"0:a", "2:c", "4:e"}));
    // Three listed nodes plus two holes make five slots.
    EXPECT_EQ(g.node_bound(), 5u);
    // The ends keep the order they were written in, 4 before 2, although the graph is undirected.
    // Sorting them would also break the exact comparison of the text below.
    EXPECT_EQ(g.edge_endpoints(EdgeIndex(2)), (PathGraph::Ends{NodeIndex(4), NodeIndex(2)}));
    EXPECT_FALSE(g.contains_edge(EdgeIndex(1)));
    EXPECT_EQ(write(g), kHoles);

    // The vacant slots are taken again highest first, before the graph grows.
    PathGraph h = g;
    EXPECT_EQ(h.add_node(named("x")), NodeIndex(3));
    EXPECT_EQ(h.add_node(named("y")), NodeIndex(1));
    EXPECT_EQ(h.add_node(named("z")), NodeIndex(5));
    // Edge slots are reused in the same way: the null at slot 1 is taken first, and the next edge
    // then goes past slot 2 to 3. Node 1 can be an end again only because "y" has just filled that
    // slot.
    EXPECT_EQ(h.add_edge(NodeIndex(0), NodeIndex(4), PathSegment{}), EdgeIndex(1));
    EXPECT_EQ(h.add_edge(NodeIndex(1), NodeIndex(4), PathSegment{}), EdgeIndex(3));
}

TEST(PathGraphStored, VacantSlotsAboveTheHighestOccupiedOneAreNotWritten) {
    PathGraph g;
    // The nodes take slots 0 to 3, with edge 0 joining 0-1 and edge 1 joining 2-3. Removing nodes
    // 1 and 3 takes both edges with them, which leaves nothing but vacant edge slots to write.
    for (const char* name : {"a", "b", "c", "d"}) (void)g.add_node(named(name));
    (void)g.add_edge(NodeIndex(0), NodeIndex(1), PathSegment{});
    (void)g.add_edge(NodeIndex(2), NodeIndex(3), PathSegment{});
    (void)g.remove_node(NodeIndex(1));
    (void)g.remove_node(NodeIndex(3));
    const std::string text = *json::to_text(g);
    const json::Value v = *json::parse(text);
    // Slot 3 is vacant too, but it lies above the last occupied slot, 2, so only hole 1 is listed.
    // Read back, two nodes and one hole give a bound of 3.
    EXPECT_EQ(json::to_text(*v.find("node_holes")).value(), "[1]");
    EXPECT_EQ(json::to_text(*v.find("edges")).value(), "[]");
    const PathGraph back = *json::from_text<PathGraph>(text);
    EXPECT_EQ(names(back), (std::vector<std::string>{"0:a", "2:c"}));
    EXPECT_EQ(back.node_bound(), 3u);
}

TEST(PathGraphStored, TheArrayFormAndAMissingHoleListAreRead) {
    // In the array form the fields are known by position: nodes, holes, edge property, edges.
    const std::string array = fmt::format(R"([[{}],[],"undirected",[]])", point("a", 0));
    EXPECT_EQ(names(*json::from_text<PathGraph>(array)), (std::vector<std::string>{"0:a"}));
    const std::string no_holes = fmt::format(R"({{"nodes":[{},{}],"edge_property":"undirected","edges":[[1,0,{}]]}})",
                                             point("a", 0), point("b", 1), segment(0));
    const PathGraph g = *json::from_text<PathGraph>(no_holes);
    // The edge was stored as 1-0 and is looked up as 0-1; either order must find it.
    EXPECT_EQ(g.find_edge(NodeIndex(0), NodeIndex(1)), EdgeIndex(0));
}

TEST(PathGraphStored, ACraftedGraphIsRefusedWithTheReason) {
    const std::string a = point("a", 0), b = point("b", 1), c = point("c", 2);
    const std::string s = segment(0);
    // Holes must rise strictly and lie below the number of nodes plus holes. With two nodes, [1,1]
    // and [2,1] break the order, while [4] gives only three slots, so 4 is out of range. Edges are
    // numbered by their place in the list, nulls included, which is why the repeated pair after a
    // null is reported as edge 3, and the first repeat is the one named.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"nodes":[],"node_holes":[],"edge_property":"directed","edges":[]})",
         "graph edge property mismatch, expected undirected, found directed"},
        {R"({"nodes":[],"node_holes":[],"edge_property":"Undirected","edges":[]})",
         "unknown variant `Undirected`, expected `undirected` or `directed`"},
        {R"({"nodes":[],"node_holes":[],"edge_property":"undirected"})", "missing field `edges`"},
        {graph_text({a, b}, "[1,1]", "[]"), "invalid value: node hole `1` is not allowed."},
        {graph_text({a, b}, "[2,1]", "[]"), "invalid value: node hole `1` is not allowed."},
        {graph_text({a, b}, "[4]", "[]"), "invalid value: node hole `4` is not allowed."},
        // A hole far beyond the listed slots makes room for nothing.
        {graph_text({a}, "[4294967294]", "[]"), "invalid value: node hole `4294967294` is not allowed."},
        {graph_text({a}, "[-1]", "[]"), "invalid value: integer `-1`, expected u32"},
        {graph_text({a, b}, "[]", fmt::format("[[0,2,{}]]", s)),
         "invalid value: node index `2` does not exist in graph with node bound 2"},
        {graph_text({a, b}, "[]", fmt::format("[[4294967294,0,{}]]", s)),
         "invalid value: node index `4294967294` does not exist in graph with node bound 2"},
        {graph_text({a, b}, "[]", fmt::format("[[0,4294967296,{}]]", s)),
         "invalid value: integer `4294967296`, expected u32"},
        // An end on a vacant slot inside the node range.
        {graph_text({a, c}, "[1]", fmt::format("[[1,2,{}]]", s)),
         "invalid value: node index `1` does not exist in graph with node bound 3"},
        {graph_text({a, b}, "[]", fmt::format("[[1,1,{}]]", s)),
         "invalid value: edge index `0` joins node index `1` to itself"},
        {graph_text({a, b, c}, "[]", fmt::format("[[0,1,{0}],[1,2,{0}],null,[1,0,{0}],[0,1,{0}]]", s)),
         "invalid value: edge index `3` joins node index `1` and node index `0` already joined by edge index `0`"},
        {graph_text({a, b}, "[]", "[[0,1]]"), "invalid length 2, expected a tuple of size 3"},
        {graph_text({a, b}, "[]", R"([[0,1,{"idx":0}]])"), "missing field `length`"},
        {graph_text({a, R"({"name":"b"})"}, "[]", "[]"), "missing field `pos2`"},
    };
    // Inside the loop, c is the case and s the result of the read; they hide the strings of the
    // same names above.
    for (const auto& c : cases) {
        // A failed read leaves the target as it was.
        PathGraph target;
        (void)target.add_node(named("kept"));
        const PathGraph before = target;
        auto v = json::parse(c.text);
        // Each text is well-formed JSON, so parsing must succeed and the refusal must come from
        // from_json.
        ASSERT_TRUE(v) << c.text;
        auto s = from_json(*v, target);
        ASSERT_FALSE(s) << c.text;
        EXPECT_EQ(s.error().message, c.error) << c.text;
        EXPECT_EQ(target, before) << c.text;
    }
}

TEST(PathGraphStored, ReadingFromTheTextRefusesAsTheDocumentDoesAtTheSamePlace) {
    // The faults found once every edge is in (a second edge between two nodes) name the
    // entry they stand at, whether the edges come after the nodes, as written, or
    // before them.
    const std::string a = point("a", 0), b = point("b", 1), c = point("c", 2);
    const std::string s = segment(0);
    const std::string joined_twice = "[[0,1,{0}],[1,2,{0}],null,[1,0,{0}],\n[0,1,{0}],[2,1,{0}]]";
    // The first three texts hold the same edges with the keys in different orders. The next two
    // mix a repeated pair with a self-joined edge or a missing node 7, to check that both routes
    // pick the same fault. The last is a valid triangle, so the success branch below is reached as
    // well.
    const std::string texts[] = {
        graph_text({a, b, c}, "[]", fmt::format(fmt::runtime(joined_twice), s)),
        fmt::format(R"({{"edges":{},"edge_property":"undirected","node_holes":[],"nodes":[{},{},{}]}})",
                    fmt::format(fmt::runtime(joined_twice), s), a, b, c),
        fmt::format(R"({{"nodes":[{},{},{}],"edges":{},"edge_property":"undirected"}})", a, b, c,
                    fmt::format(fmt::runtime(joined_twice), s)),
        graph_text({a, b, c}, "[]", fmt::format("[[0,1,{0}],[1,1,{0}],[1,0,{0}]]", s)),
        graph_text({a, b, c}, "[]", fmt::format("[[0,1,{0}],[1,0,{0}],[1,7,{0}]]", s)),
        graph_text({a, b, c}, "[]", fmt::format("[[0,1,{0}],[1,2,{0}],[2,0,{0}]]", s)),
    };
    for (const std::string& text : texts) {
        auto streamed = json::from_text<PathGraph>(text);
        auto v = json::parse(text);
        ASSERT_TRUE(v) << text;
        auto documented = json::read<PathGraph>(*v);
        ASSERT_EQ(streamed.has_value(), documented.has_value()) << text;
        if (!streamed) {
            // Compares the whole errors, not just their messages.
            EXPECT_EQ(streamed.error(), documented.error()) << text;
        } else {
            EXPECT_EQ(*streamed, *documented) << text;
        }
    }
    EXPECT_EQ(json::from_text<PathGraph>(texts[0]).error().text(),
              "invalid value: edge index `3` joins node index `1` and node index `0` already joined by edge index "
              "`0` at line 1 column " +
                  std::to_string(texts[0].find("[1,0,") + 1));
    // Here the edges come before the nodes, so the same fault has a smaller column.
    EXPECT_EQ(json::from_text<PathGraph>(texts[1]).error().text(),
              "invalid value: edge index `3` joins node index `1` and node index `0` already joined by edge index "
              "`0` at line 1 column " +
                  std::to_string(texts[1].find("[1,0,") + 1));
}

TEST(PathGraphStored, AReadGraphListsEachNodesEdgesAsTheGraphItWasWrittenFrom) {
    // Random networks with removed points and segments: read back, every point lists
    // the same segments in the same order as in the graph that was written.
    std::mt19937 rng(4242);
    for (int round = 0; round < 20; ++round) {
        PathGraph g;
        // Gives 5 to 64 points.
        const int points = 5 + static_cast<int>(rng() % 60);
        for (int i = 0; i < points; ++i) (void)g.add_node(named("p"));
        for (int i = 0; i < points * 4; ++i) {
            const NodeIndex x(static_cast<std::uint32_t>(rng() % points));
            const NodeIndex y(static_cast<std::uint32_t>(rng() % points));
            // Self-joined edges and second edges between the same two points are skipped because
            // the reader refuses both, and the written text has to be readable.
            if (x != y && !g.find_edge(x, y)) (void)g.add_edge(x, y, PathSegment{});
        }
        // The index drawn may already be vacant, so fewer elements may go than the loop has turns.
        for (int i = 0; i < points / 4; ++i) {
            if (rng() % 2 == 0) {
                (void)g.remove_node(NodeIndex(static_cast<std::uint32_t>(rng() % points)));
            } else {
                (void)g.remove_edge(EdgeIndex(static_cast<std::uint32_t>(rng() % g.edge_bound())));
            }
        }
        const std::string text = write(g);
        const auto back = json::from_text<PathGraph>(text);
        ASSERT_TRUE(back) << back.error().text();
        // The occupied bound is compared, since vacant slots above the last occupied one are not
        // written and cannot come back.
        ASSERT_EQ(back->occupied_node_bound(), g.occupied_node_bound());
        for (std::uint32_t n = 0; n < g.occupied_node_bound(); ++n) {
            const auto want = g.incident(NodeIndex(n));
            const auto got = back->incident(NodeIndex(n));
            // Passing both end iterators makes lists of different lengths unequal instead of
            // reading past the shorter one.
            EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end())) << "round " << round << " node " << n;
        }
        EXPECT_EQ(write(*back), text);
    }
}

TEST(PathGraphStored, CountsBeyondTheGraphsIndexRangeAreRefused) {
    // The limit is the 32-bit index range; a graph with a small limit stands in for it.
    PathGraph small(PathGraph::Limits{.max_nodes = 2, .max_edges = 1});
    const std::string a = point("a", 0);
    // Holes count towards the node limit: two nodes and one hole make 3, over the maximum of 2.
    auto v = json::parse(graph_text({a, a}, "[2]", "[]"));
    EXPECT_EQ(from_json(*v, small).error().message, "invalid size: graph node count 3 exceeds index type maximum 2");
    // A null entry takes an edge slot, so two nulls exceed the limit of 1 even though no edge
    // exists.
    v = json::parse(graph_text({a, a}, "[]", "[null,null]"));
    EXPECT_EQ(from_json(*v, small).error().message, "invalid size: graph edge count 2 exceeds index type maximum 1");
    // One null exactly meets the limit and is accepted. The limits belong to the target and must
    // survive the read, and the vacant slot still counts in edge_bound.
    v = json::parse(graph_text({a}, "[]", fmt::format("[null]")));
    ASSERT_TRUE(from_json(*v, small));
    EXPECT_EQ(small.limits().max_nodes, 2u);
    EXPECT_EQ(small.edge_bound(), 1u);
}

}  // namespace path_graph_stored_test
