/*
 * Checks a graph that keeps its nodes and edges in numbered slots, so that an index stays valid
 * while other elements come and go. Removing an element leaves its slot vacant; additions take the
 * most recently vacated slot first and grow the graph only when none is left, and this reuse order
 * counts in comparisons. The tests build small graphs either by adding and removing elements or by
 * appending slots one at a time, vacant ones included, and require both routes to agree. The last
 * test covers the revision number, which tells states of a graph apart.
 */
#include "lib_model/graph/stable_graph.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace stable_graph_test {

using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;

namespace {

using Graph = lib_model::graph::StableGraph<std::string, int>;

// This and the next helper dereference the result unchecked, so they are for additions that must
// succeed. Tests of a refused addition call the graph directly.
NodeIndex add(Graph& g, std::string name) { return *g.add_node(std::move(name)); }
EdgeIndex join(Graph& g, NodeIndex a, NodeIndex b, int w = 0) { return *g.add_edge(a, b, w); }

// Pairs each weight with its index, so one comparison shows the order of iteration, the gaps and
// the contents.
std::vector<std::pair<std::uint32_t, std::string>> node_list(const Graph& g) {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    for (const auto& n : g.nodes()) out.emplace_back(n.index.value(), n.weight);
    return out;
}

// Each incident edge of `n` as "edge>other".
std::vector<std::string> incident_list(const Graph& g, NodeIndex n) {
    std::vector<std::string> out;
    for (const auto& i : g.incident(n)) out.push_back(fmt::format("{}>{}", i.edge.value(), i.other.value()));
    return out;
}

}  // namespace

TEST(GraphIndex, DebugFormsAndEndMarker) {
    EXPECT_EQ(fmt::format("{:?}", NodeIndex(7)), "NodeIndex(7)");
    EXPECT_EQ(fmt::format("{}", EdgeIndex(0)), "EdgeIndex(0)");
    // The marker is the largest 32-bit value, which leaves all smaller ones usable as indices.
    EXPECT_EQ(NodeIndex::end().value(), 4294967295u);
    EXPECT_TRUE(EdgeIndex::end().is_end());
    // Indices compare as numbers; as text, "10" would come before "2".
    EXPECT_LT(NodeIndex(2), NodeIndex(10));
}

TEST(StableGraph, RemovalKeepsOtherIndicesAndReusesTheMostRecentlyVacatedSlotFirst) {
    Graph g;
    for (const char* name : {"a", "b", "c", "d", "e"}) add(g, name);
    EXPECT_EQ(g.remove_node(NodeIndex(1)), "b");
    EXPECT_EQ(g.remove_node(NodeIndex(3)), "d");
    // The refused removal must not queue the slot a second time, or two later additions would both
    // be given slot 3. The additions below get 3, 1 and 5.
    EXPECT_FALSE(g.remove_node(NodeIndex(3)));   // vacant
    EXPECT_FALSE(g.remove_node(NodeIndex(99)));  // beyond the end
    EXPECT_EQ(node_list(g), (std::vector<std::pair<std::uint32_t, std::string>>{{0, "a"}, {2, "c"}, {4, "e"}}));
    EXPECT_EQ(g.node_count(), 3u);
    // The bound counts slots, vacant ones included: five slots hold three nodes.
    EXPECT_EQ(g.node_bound(), 5u);

    EXPECT_EQ(add(g, "x"), NodeIndex(3));  // vacated last
    EXPECT_EQ(add(g, "y"), NodeIndex(1));
    EXPECT_EQ(add(g, "z"), NodeIndex(5));  // no vacant slot left: the graph grows
    EXPECT_EQ(*g.node_weight(NodeIndex(3)), "x");

    // The same for edges.
    const NodeIndex a(0), c(2), e(4);
    join(g, a, c);
    join(g, c, e);
    join(g, a, e);
    // Vacating 0 and then 2 makes 2 the first to be reused, then 0. Edge 1 was never removed, so
    // the third addition opens slot 3.
    ASSERT_TRUE(g.remove_edge(EdgeIndex(0)));
    ASSERT_TRUE(g.remove_edge(EdgeIndex(2)));
    EXPECT_FALSE(g.remove_edge(EdgeIndex(2)));
    EXPECT_EQ(join(g, a, c), EdgeIndex(2));
    EXPECT_EQ(join(g, a, e), EdgeIndex(0));
    EXPECT_EQ(join(g, c, NodeIndex(3)), EdgeIndex(3));
}

TEST(StableGraph, RemovingANodeRemovesItsEdgesInAscendingIndexFirst) {
    Graph g;
    const NodeIndex hub = add(g, "hub");
    const NodeIndex a = add(g, "a"), b = add(g, "b"), c = add(g, "c");
    join(g, a, b);     // 0
    join(g, hub, a);   // 1
    join(g, c, hub);   // 2
    join(g, hub, b);   // 3
    // Takes edges 1, 2 and 3 with it. Edge 0 joins two other nodes and is the one that stays,
    // listed below as leading from node 1 to node 2.
    EXPECT_EQ(g.remove_node(hub), "hub");
    EXPECT_EQ(g.edge_count(), 1u);
    EXPECT_TRUE(incident_list(g, c).empty());
    EXPECT_EQ(incident_list(g, a), (std::vector<std::string>{"0>2"}));
    // Edges 1, 2, 3 were vacated in that order: 3 is reused first.
    const NodeIndex d = add(g, "d");
    // The new node gets the hub's old slot but none of its edges; the joins that follow create
    // them anew.
    EXPECT_EQ(d, hub);
    EXPECT_EQ(join(g, d, a), EdgeIndex(3));
    EXPECT_EQ(join(g, d, b), EdgeIndex(2));
    EXPECT_EQ(join(g, d, c), EdgeIndex(1));
}

TEST(StableGraph, IncidentEdgesComeInAscendingEdgeIndexWhateverTheOrderOfAddition) {
    Graph g;
    const NodeIndex n0 = add(g, "0"), n1 = add(g, "1"), n2 = add(g, "2"), n3 = add(g, "3");
    join(g, n0, n1);  // 0
    join(g, n0, n2);  // 1
    join(g, n0, n3);  // 2
    // Slot 0 is vacated before slot 1, so the next two edges take 1 and then 0. The edge added
    // last thus has the lowest index and must still be listed first for its nodes.
    ASSERT_TRUE(g.remove_edge(EdgeIndex(0)));
    ASSERT_TRUE(g.remove_edge(EdgeIndex(1)));
    join(g, n3, n2);  // reuses 1
    join(g, n1, n0);  // reuses 0, ends stored as given
    EXPECT_EQ(incident_list(g, n0), (std::vector<std::string>{"0>1", "2>3"}));
    EXPECT_EQ(incident_list(g, n3), (std::vector<std::string>{"1>2", "2>0"}));
    // The ends come back in the order they were passed, although lookups and incident lists treat
    // an edge as having no direction.
    EXPECT_EQ(g.edge_endpoints(EdgeIndex(0)), (Graph::Ends{n1, n0}));
    EXPECT_FALSE(g.edge_endpoints(EdgeIndex(7)));

    // A self-loop is listed once, with the node itself at the other end.
    const EdgeIndex loop = join(g, n2, n2);
    // Slots 0 to 2 are occupied, so the loop gets index 3 and the second entry reads "3>2". An
    // edge with both ends at one node could easily be listed twice, once for each end.
    EXPECT_EQ(incident_list(g, n2), (std::vector<std::string>{"1>3", fmt::format("{}>2", loop.value())}));
    EXPECT_TRUE(g.remove_edge(loop));
    EXPECT_EQ(incident_list(g, n2), (std::vector<std::string>{"1>3"}));
}

TEST(StableGraph, FindEdgeLooksInEitherOrderAndGivesTheLowestIndex) {
    Graph g;
    const NodeIndex a = add(g, "a"), b = add(g, "b"), c = add(g, "c");
    join(g, a, c);
    join(g, b, a);
    join(g, a, b);  // a parallel edge: the container allows it
    // Edges 1 and 2 both join these nodes. Edge 2 was stored in the order asked for, yet the lower
    // index wins over the matching order.
    EXPECT_EQ(g.find_edge(a, b), EdgeIndex(1));
    EXPECT_EQ(g.find_edge(b, a), EdgeIndex(1));
    EXPECT_EQ(g.find_edge(c, a), EdgeIndex(0));
    EXPECT_FALSE(g.find_edge(b, c));
    // An index beyond the end gives no edge, and neither does asking for a node and itself when it
    // has no loop.
    EXPECT_FALSE(g.find_edge(a, NodeIndex(9)));
    EXPECT_FALSE(g.find_edge(a, a));
}

TEST(StableGraph, EdgesNeedTwoOccupiedEnds) {
    Graph g;
    const NodeIndex a = add(g, "a"), b = add(g, "b");
    ASSERT_TRUE(g.remove_node(b));
    // Node b's slot still exists but is vacant; the next two calls try an index beyond the slots
    // and the end marker.
    EXPECT_FALSE(g.add_edge(a, b, 1));
    EXPECT_FALSE(g.add_edge(NodeIndex(5), a, 1));
    EXPECT_FALSE(g.add_edge(NodeIndex::end(), a, 1));
    EXPECT_EQ(g.edge_count(), 0u);
    // A refused addition must not leave a slot behind, so the bound stays at zero along with the
    // count.
    EXPECT_EQ(g.edge_bound(), 0u);
}

TEST(StableGraph, IterationIsAscendingAndSkipsVacantSlots) {
    Graph g;
    for (const char* name : {"a", "b", "c", "d"}) add(g, name);
    join(g, NodeIndex(0), NodeIndex(1), 10);
    join(g, NodeIndex(1), NodeIndex(2), 20);
    join(g, NodeIndex(2), NodeIndex(3), 30);
    // Removing the two outer nodes also removes edges 0 and 2, which touch them. Only edge 1,
    // between nodes 1 and 2, is left to iterate over.
    ASSERT_TRUE(g.remove_node(NodeIndex(0)));
    ASSERT_TRUE(g.remove_node(NodeIndex(3)));
    EXPECT_EQ(node_list(g), (std::vector<std::pair<std::uint32_t, std::string>>{{1, "b"}, {2, "c"}}));
    std::vector<std::string> edges;
    for (const auto& e : g.edges()) {
        edges.push_back(fmt::format("{}:{}-{}={}", e.index.value(), e.first.value(), e.second.value(), e.weight));
    }
    EXPECT_EQ(edges, (std::vector<std::string>{"1:1-2=20"}));
    // The loop variable is a copy, but its weight refers to the one in the graph, as the check
    // below shows.
    for (auto n : g.nodes_mut()) n.weight += "!";
    EXPECT_EQ(*g.node_weight(NodeIndex(2)), "c!");
    // One past the highest occupied slot, so vacant slots at the end do not count: node 2 gives 3
    // although slot 3 exists, and edge 1 gives 2.
    EXPECT_EQ(g.occupied_node_bound(), 3u);
    EXPECT_EQ(g.occupied_edge_bound(), 2u);
}

TEST(StableGraph, SlotsAppendedAtTheEndQueueTheirVacanciesHighestFirst) {
    Graph g;
    // Slots 0 and 2 are appended vacant, between the occupied 1 and 3. They queue as if vacated in
    // ascending order, so additions take 2, then 0, and only then open slot 4.
    ASSERT_TRUE(g.append_node_slot(std::nullopt));
    ASSERT_TRUE(g.append_node_slot(std::string("b")));
    ASSERT_TRUE(g.append_node_slot(std::nullopt));
    ASSERT_TRUE(g.append_node_slot(std::string("d")));
    ASSERT_TRUE(g.append_edge_slot());
    EXPECT_EQ(g.append_edge_slot(NodeIndex(1), NodeIndex(3), 7), EdgeIndex(1));
    // Node 0 becomes usable only when the addition below fills it. The final join can then use it
    // and takes the vacant edge slot 0.
    EXPECT_FALSE(g.append_edge_slot(NodeIndex(0), NodeIndex(3), 7));  // vacant end
    EXPECT_EQ(g.node_count(), 2u);
    EXPECT_EQ(add(g, "x"), NodeIndex(2));
    EXPECT_EQ(add(g, "y"), NodeIndex(0));
    EXPECT_EQ(add(g, "z"), NodeIndex(4));
    EXPECT_EQ(join(g, NodeIndex(0), NodeIndex(1)), EdgeIndex(0));
}

TEST(StableGraph, EdgesLinkedAllAtOnceListAsEdgesLinkedOneByOne) {
    // The same slots appended two ways, a self-loop and a second edge between two nodes
    // among them: linked one by one, and from the third edge on appended unlinked and
    // linked at once.
    const std::pair<int, int> ends[] = {{0, 1}, {2, 1}, {1, 3}, {3, 3}, {0, 1}, {4, 0}, {2, 4}, {1, 2}};
    Graph one_by_one;
    Graph at_once;
    for (Graph* g : {&one_by_one, &at_once}) {
        for (int i = 0; i < 5; ++i) (void)g->append_node_slot(fmt::format("n{}", i));
    }
    for (std::size_t i = 0; i < std::size(ends); ++i) {
        const NodeIndex a(static_cast<std::uint32_t>(ends[i].first));
        const NodeIndex b(static_cast<std::uint32_t>(ends[i].second));
        // A vacant slot amid the edges shifts the later ones: from here on the edge for entry i
        // has index i + 1. Linking at once has to step over the gap.
        if (i == 5) {
            (void)one_by_one.append_edge_slot();
            (void)at_once.append_edge_slot();
        }
        ASSERT_TRUE(one_by_one.append_edge_slot(a, b, static_cast<int>(i)));
        // The first two edges are linked as they are appended, so the later linking meets nodes
        // that already have some edges.
        const auto added = i < 2 ? at_once.append_edge_slot(a, b, static_cast<int>(i))
                                 : at_once.append_unlinked_edge_slot(a, b, static_cast<int>(i));
        ASSERT_TRUE(added);
    }
    // The refusal must leave no slot behind, or the graphs would no longer compare equal.
    EXPECT_FALSE(at_once.append_unlinked_edge_slot(NodeIndex(0), NodeIndex(9), 0));
    // Starts at the first unlinked edge. Edges 0 and 1 already have their links and lie below the
    // starting index.
    at_once.link_edges_from(EdgeIndex(2));
    EXPECT_EQ(at_once, one_by_one);
    // Looks at the links of each node directly, in addition to the comparison of the whole graphs.
    for (std::uint32_t n = 0; n < 5; ++n) {
        EXPECT_EQ(at_once.incident(NodeIndex(n)).size(), one_by_one.incident(NodeIndex(n)).size()) << n;
    }
    // Nodes 0 and 1 are joined by edges 0 and 4, one linked each way; the lower index must still
    // be the one found.
    EXPECT_EQ(at_once.find_edge(NodeIndex(1), NodeIndex(0)), EdgeIndex(0));
}

TEST(StableGraph, AdditionsBeyondTheSlotLimitFailAndChangeNothing) {
    // Limits this small let the test reach them with two nodes and one edge.
    Graph g(Graph::Limits{.max_nodes = 2, .max_edges = 1});
    const NodeIndex a = add(g, "a"), b = add(g, "b");
    EXPECT_FALSE(g.add_node("c"));
    // A vacant slot counts against the limit just as an occupied one does.
    EXPECT_FALSE(g.append_node_slot(std::nullopt));
    EXPECT_EQ(g.node_bound(), 2u);
    join(g, a, b);
    EXPECT_FALSE(g.add_edge(b, a, 1));
    EXPECT_FALSE(g.append_edge_slot());
    EXPECT_EQ(g.edge_count(), 1u);
    // A vacated slot can be taken again.
    ASSERT_TRUE(g.remove_node(a));
    // The limit concerns slots and not additions: the graph still has two slots, and the new node
    // goes into the one just vacated.
    EXPECT_EQ(add(g, "c"), a);
    // The default limit is every 32-bit value but the end marker.
    EXPECT_EQ(Graph().limits().max_nodes, 4294967295u);
    // 0xFFFFFFFF is the same number as the default. As a count of slots it makes 4294967294 the
    // highest index, which leaves the end marker free.
    EXPECT_EQ(Graph(Graph::Limits{.max_nodes = 0xFFFFFFFF, .max_edges = 0xFFFFFFFF}).limits(), Graph().limits());
}

// A slot keeps nothing of what it held once vacated: a graph whose elements were
// removed equals one built with those slots appended vacant (the weights gone, the
// same reuse order), whatever index the vacant slots link to (node 0 included), and a
// vacated edge slot whose ends were a node and itself is reused like any other.
TEST(StableGraph, VacatedSlotsEqualSlotsAppendedVacant) {
    Graph removed;
    for (const char* name : {"a", "b", "c", "d"}) add(removed, name);
    join(removed, NodeIndex(0), NodeIndex(1), 10);  // 0
    join(removed, NodeIndex(0), NodeIndex(0), 11);  // 1: from node 0 to itself
    join(removed, NodeIndex(2), NodeIndex(3), 12);  // 2
    // Keeps node 0 connected after the removals, so its links must survive the loss of two
    // neighbouring entries.
    join(removed, NodeIndex(0), NodeIndex(3), 13);  // 3
    // Vacates edge 0 before edge 1, so the reuse order becomes 1, 0, the same order that appending
    // two vacant slots gives below.
    EXPECT_EQ(removed.remove_node(NodeIndex(1)), "b");  // and edge 0
    EXPECT_EQ(removed.remove_edge(EdgeIndex(1)), 11);

    Graph appended;
    ASSERT_TRUE(appended.append_node_slot(std::string("a")));
    ASSERT_TRUE(appended.append_node_slot(std::nullopt));
    ASSERT_TRUE(appended.append_node_slot(std::string("c")));
    ASSERT_TRUE(appended.append_node_slot(std::string("d")));
    ASSERT_TRUE(appended.append_edge_slot());
    ASSERT_TRUE(appended.append_edge_slot());
    ASSERT_TRUE(appended.append_edge_slot(NodeIndex(2), NodeIndex(3), 12));
    ASSERT_TRUE(appended.append_edge_slot(NodeIndex(0), NodeIndex(3), 13));
    EXPECT_EQ(removed, appended);

    for (const Graph* g : {&removed, &appended}) {
        // Listed in the order of reuse, the next slot to be taken first.
        EXPECT_EQ(g->vacant_edges(), (std::vector<EdgeIndex>{EdgeIndex(1), EdgeIndex(0)}));
        EXPECT_EQ(g->vacant_nodes(), (std::vector<NodeIndex>{NodeIndex(1)}));
        for (std::uint32_t e : {0u, 1u}) {
            EXPECT_FALSE(g->contains_edge(EdgeIndex(e))) << e;
            EXPECT_FALSE(g->edge_endpoints(EdgeIndex(e))) << e;
            EXPECT_EQ(g->edge_weight(EdgeIndex(e)), nullptr) << e;
        }
        EXPECT_EQ(g->node_weight(NodeIndex(1)), nullptr);
        EXPECT_EQ(g->edge_count(), 2u);
        // Of the three edges node 0 had, only edge 3 to node 3 remains; no trace of the loop may
        // linger.
        EXPECT_EQ(incident_list(*g, NodeIndex(0)), (std::vector<std::string>{"3>3"}));
    }
    // The same additions go to both graphs. The vacant slots 1 and 0 are used up first, and the
    // third edge opens slot 4 because 2 and 3 are occupied. The loop is put back into the slot
    // that held one before.
    for (Graph* g : {&removed, &appended}) {
        EXPECT_EQ(join(*g, NodeIndex(0), NodeIndex(0), 21), EdgeIndex(1));
        EXPECT_EQ(join(*g, NodeIndex(2), NodeIndex(0), 20), EdgeIndex(0));
        EXPECT_EQ(join(*g, NodeIndex(2), NodeIndex(3), 22), EdgeIndex(4));
        EXPECT_EQ(g->edge_endpoints(EdgeIndex(1)), (Graph::Ends{NodeIndex(0), NodeIndex(0)}));
        EXPECT_EQ(incident_list(*g, NodeIndex(0)), (std::vector<std::string>{"0>2", "1>0", "3>3"}));
        EXPECT_EQ(add(*g, "e"), NodeIndex(1));
    }
    // Still equal once the vacancies are filled, so the two histories leave no hidden difference
    // behind.
    EXPECT_EQ(removed, appended);
}

TEST(StableGraph, EqualityIncludesTheReuseOrder) {
    Graph a;
    Graph b;
    for (Graph* g : {&a, &b}) {
        for (const char* name : {"p", "q", "r"}) add(*g, name);
    }
    ASSERT_TRUE(a.remove_node(NodeIndex(0)));
    ASSERT_TRUE(a.remove_node(NodeIndex(1)));
    ASSERT_TRUE(b.remove_node(NodeIndex(1)));
    ASSERT_TRUE(b.remove_node(NodeIndex(0)));
    EXPECT_NE(a, b);  // same slots, but a reuses 1 first and b reuses 0 first
    // A copy takes over the reuse order as well, or it would differ from its source.
    Graph c = a;
    EXPECT_EQ(c, a);
    c.clear();
    EXPECT_EQ(c.node_count(), 0u);
    // Clearing has to drop the vacant slots and their order along with the elements; otherwise the
    // result would differ from a new graph.
    EXPECT_EQ(c, Graph());
}

// The revision names the graph's state: every change and every hand-out of write access
// gives a new one, reading keeps it; a copy names the same state, a moved-from graph a
// new one; equality ignores it.
TEST(StableGraph, EveryChangeAndWriteAccessRenewsTheRevisionAndReadingKeepsIt) {
    using Step = void (*)(Graph&);
    // Taking write access counts as a change even when nothing is written, since the graph cannot
    // see what the caller does with it. The lambdas capture nothing, which lets them convert to
    // plain function pointers.
    const std::vector<std::pair<std::string, Step>> changes{
        {"add_node", [](Graph& g) { (void)g.add_node("x"); }},
        {"add_edge", [](Graph& g) { (void)g.add_edge(NodeIndex(0), NodeIndex(1), 5); }},
        {"remove_edge", [](Graph& g) { (void)g.remove_edge(EdgeIndex(0)); }},
        {"remove_node", [](Graph& g) { (void)g.remove_node(NodeIndex(2)); }},
        {"clear", [](Graph& g) { g.clear(); }},
        {"node_weight for writing", [](Graph& g) { (void)g.node_weight(NodeIndex(0)); }},
        {"edge_weight for writing", [](Graph& g) { (void)g.edge_weight(EdgeIndex(0)); }},
        {"nodes_mut", [](Graph& g) { (void)g.nodes_mut(); }},
        {"edges_mut", [](Graph& g) { (void)g.edges_mut(); }},
        {"append_node_slot", [](Graph& g) { (void)g.append_node_slot(std::nullopt); }},
        {"insert_vacant_node_slots (on a graph of appended nodes only)",
         [](Graph& g) {
             // Works on a graph of its own and compares the revision in here. The move at the end
             // alone would renew the revision of `g`, so the outer check would prove nothing about
             // the insertion.
             Graph appended;
             (void)appended.append_node_slot("n");
             const std::uint64_t before = appended.revision().value();
             const std::uint32_t holes[] = {0};
             appended.insert_vacant_node_slots(holes);
             EXPECT_NE(appended.revision().value(), before);
             g = std::move(appended);
         }},
        {"append_edge_slot", [](Graph& g) { (void)g.append_edge_slot(); }},
        {"append_edge_slot with ends", [](Graph& g) { (void)g.append_edge_slot(NodeIndex(0), NodeIndex(2), 1); }},
        {"append_unlinked_edge_slot and link_edges_from",
         [](Graph& g) {
             // Two changes in one case: the revision is read between them, so that linking has to
             // renew it by itself and cannot rely on the append.
             const auto e = g.append_unlinked_edge_slot(NodeIndex(1), NodeIndex(2), 1);
             const std::uint64_t appended = g.revision().value();
             g.link_edges_from(*e);
             EXPECT_NE(g.revision().value(), appended);
         }},
    };
    // Three nodes and one edge, enough for each step to find the indices it names; node 2 has no
    // edge, so removing it touches nothing else.
    const auto make = [] {
        Graph g;
        const NodeIndex a = add(g, "a");
        const NodeIndex b = add(g, "b");
        add(g, "c");
        join(g, a, b, 3);
        return g;
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Graph g = make();
        const std::uint64_t before = g.revision().value();
        // Access through a const reference selects the reading overloads. The same call on the
        // graph itself hands out write access and renews the revision.
        const Graph& read = g;
        (void)read.node_weight(NodeIndex(0));
        (void)read.edge_weight(EdgeIndex(0));
        for (const auto& n : read.nodes()) (void)n;
        (void)read.incident(NodeIndex(0));
        EXPECT_EQ(g.revision().value(), before);
        change(g);
        EXPECT_NE(g.revision().value(), before);
    }

    Graph g = make();
    const Graph copy = g;
    EXPECT_EQ(copy.revision().value(), g.revision().value());
    EXPECT_EQ(copy, g);
    // The number is kept apart from the graph, so it can be followed through the two moves below.
    const std::uint64_t named = g.revision().value();
    Graph moved = std::move(g);
    EXPECT_EQ(moved.revision().value(), named);
    // The moved-from graph is read on purpose: its old number now belongs to the target and must
    // not name two different states.
    EXPECT_NE(g.revision().value(), named);
    Graph assigned;
    assigned = std::move(moved);
    // Assignment passes the number on as construction does, replacing the one the target had.
    EXPECT_EQ(assigned.revision().value(), named);
    EXPECT_NE(moved.revision().value(), named);
    // Two emptied graphs do not share one number either; each gets its own.
    EXPECT_NE(moved.revision().value(), g.revision().value());
    // Equal graphs of different revisions are equal.
    Graph again = make();
    // The same steps on a new graph give equal contents but another number, so a differing
    // revision does not mean differing graphs.
    EXPECT_NE(again.revision().value(), assigned.revision().value());
    EXPECT_EQ(again, assigned);
}

}  // namespace stable_graph_test
