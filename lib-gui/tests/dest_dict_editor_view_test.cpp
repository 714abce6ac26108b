// The dictionary editor's view data: destination rows under the filters and the Find
// text in their total order, the group tree rows in the normal and the filtered view
// over shared and cyclic hierarchies, the walk's limits, the narrowing to the group
// selection, and the signs a click pulses.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dest_dict_editor_fixture.hpp"
#include "lib_gui/editors/dest_dict_editor/group_tree_rows.hpp"
#include "lib_gui/editors/dest_dict_editor/membership_labels.hpp"
#include "lib_gui/editors/dest_dict_editor/sign_pulses.hpp"
#include "lib_gui/editors/dest_dict_editor/view_data.hpp"

namespace dest_dict_editor_view_test {

namespace {

using namespace dest_dict_editor_fixture;
using dde::ActivityFilter;
using dde::AttachedFilter;
using dde::BoundedFilter;
using dde::DestinationDictionaryEditorState;
using dde::GroupRow;
using lib_model::dest_dict::model::DestinationNodeRef;

// Goes from row ids back to the fixture's short names, so the expected lists check content and
// order together.
std::vector<std::string> destination_names(const Tree& tree, const std::vector<dde::DestinationRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(tree.name(row.id));
    return out;
}

// "A@0" per group row, "*" for the root row.
std::vector<std::string> tree_names(const Tree& tree, const std::vector<GroupRow>& rows) {
    // The listing is flat, so the depth after the "@" is what shows nesting: "B@1" directly after
    // "A@0" reads as B inside A. A group with two parents gives two entries with the same name.
    std::vector<std::string> out;
    for (const auto& row : rows) {
        out.push_back(row.group_id ? tree.name(*row.group_id) + "@" + std::to_string(row.depth) : "*");
    }
    return out;
}

// Each case changes one filter on a fresh state over one shared dictionary, and the surviving rows
// must keep the unfiltered order. For example, "unbound only" is the full list without d1 and d3,
// still starting d4, d2.
TEST(DictionaryViewData, DestinationRowsFollowTheFiltersAndTheFind) {
    struct Case {
        const char* what;
        // Edits a default state, so a setter names just the filter it is about and the others stay
        // off.
        std::function<void(DestinationDictionaryEditorState&)> set;
        bool is_pane;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no filter: level code, then sort key", [](auto&) {}, false,
         {"d4", "d2", "d1", "d6", "d7", "d3", "d5"}},
        {"blank search", [](auto& s) { s.search_text = "   "; }, false, {"d4", "d2", "d1", "d6", "d7", "d3", "d5"}},
        {"search trimmed, any case", [](auto& s) { s.search_text = "  pHARM "; }, false, {"d2"}},
        {"search finds a level code", [](auto& s) { s.search_text = "l1"; }, false, {"d3", "d5"}},
        {"message 1 searched in the window", [](auto& s) { s.search_text = "annex"; }, false, {"d6"}},
        {"message 1 not searched in the pane", [](auto& s) { s.search_text = "annex"; }, true, {}},
        {"active only", [](auto& s) { s.activity_filter = ActivityFilter::Active; }, false,
         {"d4", "d2", "d1", "d7", "d3", "d5"}},
        {"inactive only", [](auto& s) { s.activity_filter = ActivityFilter::Inactive; }, false, {"d6"}},
        {"bound only", [](auto& s) { s.bounded_filter = BoundedFilter::Bound; }, false, {"d1", "d3"}},
        {"unbound only", [](auto& s) { s.bounded_filter = BoundedFilter::Unbound; }, false,
         {"d4", "d2", "d6", "d7", "d5"}},
        {"attached only", [](auto& s) { s.attached_filter = AttachedFilter::Attached; }, false, {"d2"}},
        {"detached only", [](auto& s) { s.attached_filter = AttachedFilter::Detached; }, false,
         {"d4", "d1", "d6", "d7", "d3", "d5"}},
        {"level filter is exact", [](auto& s) { s.level_filter = {"l1"}; }, false, {}},
        {"level filter", [](auto& s) { s.level_filter = {"L1"}; }, false, {"d3", "d5"}},
    };
    Tree tree;
    // d6 is the odd one out for two filters: it is the inactive destination and also the one whose
    // message 1 holds "Annex". The activity cases and the message 1 cases all hinge on it.
    tree.dictionary().destinations[tree.d6].is_active = false;
    // msg_1 starts without a value here, so it has to be given an atom before its text can be
    // reached through the arrow.
    tree.dictionary().destinations[tree.d6].msg_1 = MessageAtom{};
    tree.dictionary().destinations[tree.d6].msg_1->text = "Annex";
    (void)tree.target("p1", tree.d1);
    (void)tree.target("p2", tree.d3);
    (void)tree.manual("m1", DestinationNodeRef::destination(tree.d2));
    // The two targets bind d1 and d3 and the manual message attaches to d2, which is why the bound
    // and attached cases split the list at those names.
    for (const auto& c : cases) {
        DestinationDictionaryEditorState state;
        c.set(state);
        // The last argument picks pane or window. The search for "annex" gives d6 in the window
        // and nothing in the pane with an otherwise equal state.
        const auto data = dde::collect_view_data(tree.model, state, c.is_pane);
        EXPECT_EQ(destination_names(tree, data.destination_rows), c.expected) << c.what;
    }
}

// d1 gets two bound targets and two messages on one sign, and group A gets a message of its own,
// so one pass checks sorting, the merging of equal labels and the group names.
TEST(DictionaryViewData, RowsCopyLabelsFromTheIndexes) {
    Tree tree;
    const auto p7 = tree.target("p7", tree.d1);
    const auto p123 = tree.target("p123", tree.d1);
    // The label is built from the path point's idx and not from the name given to the fixture.
    // Both lookups are dereferenced unchecked, so the id must be one that the model holds.
    const auto idx = [&](lib_model::PathPointId id) { return (*tree.model.pathpoint(*tree.model.pathpoint_index_by_id(id)))->idx; };
    (void)tree.manual("m1", DestinationNodeRef::destination(tree.d1));
    (void)tree.manual("m2", DestinationNodeRef::destination(tree.d1), 1);  // same sign, another face
    (void)tree.manual("m3", DestinationNodeRef::group(tree.a));
    // The default state filters nothing, so d1 and group A are sure to have rows.
    const auto data = dde::collect_view_data(tree.model, {}, false);
    // Looked up by id because the rows are in level and sort key order, not in the order the
    // fixture made them.
    const auto row = std::ranges::find_if(data.destination_rows, [&](const auto& r) { return r.id == tree.d1; });
    // Ends the test here when the row is absent, since the checks below dereference the iterator.
    ASSERT_NE(row, data.destination_rows.end());
    // The width 02 is a minimum: an idx of 3 gives "P03" and one of 123 gives "P123" in full.
    std::vector<std::string> expected{fmt::format("P{:02}", idx(p7)), fmt::format("P{:02}", idx(p123))};
    // The labels are compared as a list, so the expected ones are put in text order first. As text
    // "P100" comes before "P99".
    std::ranges::sort(expected);
    EXPECT_EQ(row->bound_target_labels, expected);
    // The sign is not in the model: its messages still count, as "<?>", once.
    EXPECT_EQ(row->attached_message_labels, (std::vector<std::string>{"<?>"}));
    EXPECT_EQ(row->member_group_names, (std::vector<std::string>{"Alpha"}));
    // The root row has an empty group_id, which compares unequal to any real id, so the search
    // passes over it.
    const auto group = std::ranges::find_if(data.group_rows, [&](const auto& r) { return r.group_id == tree.a; });
    ASSERT_NE(group, data.group_rows.end());
    EXPECT_EQ(group->attached_message_labels, (std::vector<std::string>{"<?>"}));
    // The codes are compared as a list, so they must come out in this order and once each.
    EXPECT_EQ(group->connected_level_codes, (std::vector<std::string>{"L0", "L1"}));
}

// With the same level and the same sort key the id decides. The second pass creates d9 before d8,
// and the result must still be d8, d9; a sort that stopped at the key could let the insertion
// order show through.
TEST(DictionaryViewData, EqualLevelAndKeyOrderByIdBytesWhateverTheInsertionOrder) {
    for (bool reversed : {false, true}) {
        Tree tree;
        const auto x = tree.destination(reversed ? "d9" : "d8", "Same");
        const auto y = tree.destination(reversed ? "d8" : "d9", "Same");
        const auto data = dde::collect_view_data(tree.model, {}, false);
        std::vector<std::string> same;
        for (const auto& row : data.destination_rows) {
            // The fixture's own destinations are in the rows too, so just the two tied ones are
            // kept for the comparison.
            if (row.id == x || row.id == y) same.push_back(tree.name(row.id));
        }
        EXPECT_EQ(same, (std::vector<std::string>{"d8", "d9"}));
    }
}

// The signature holds the filters in a normalised form, so two states that filter alike compare
// equal. The second function decides whether the group tree switches to the filtered view.
TEST(DictionaryViewData, FilterSignatureAndFilteredViewTrigger) {
    DestinationDictionaryEditorState state;
    EXPECT_EQ(dde::filter_signature(state), dde::DestinationDictionaryFilterSignature{});
    EXPECT_FALSE(dde::reveals_group_paths(state));
    // Set alone first, to show that this filter does not switch the tree. It stays set further
    // down, so the later true result must come from the search or the levels.
    state.bounded_filter = BoundedFilter::Bound;
    EXPECT_FALSE(dde::reveals_group_paths(state)) << "the bound filter keeps the full tree";
    state.search_text = "  Ab ";
    state.level_filter = {"L1", "L0"};
    const auto signature = dde::filter_signature(state);
    // The search is trimmed and lowered in the signature: "  Ab " becomes "ab". Typing a trailing
    // blank therefore leaves the signature as it was.
    EXPECT_EQ(signature.search, "ab");
    // The levels were given as L1, L0 and come out sorted, so the order of picking them does not
    // matter.
    EXPECT_EQ(signature.levels, (std::vector<std::string>{"L0", "L1"}));
    EXPECT_TRUE(dde::reveals_group_paths(state));
}

// Without a revealing filter the persistent collapsed set decides which rows are hidden. With one,
// the tree keeps matches and the groups leading to them, and the separate filtered-view set
// decides instead.
TEST(GroupTreeRows, NormalAndFilteredViews) {
    struct Case {
        const char* what;
        std::function<void(Tree&, DestinationDictionaryEditorState&)> set;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"full tree: a shared group under each parent", [](auto&, auto&) {},
         {"*", "A@0", "B@1", "C@2", "P@0", "S@1", "Q@0", "S@1"}},
        {"collapsed group hides its descendants", [](Tree& t, auto& s) { s.collapsed_groups = {t.b}; },
         {"*", "A@0", "B@1", "P@0", "S@1", "Q@0", "S@1"}},
        {"search for a grandchild keeps the path, ignoring the persistent set",
         [](Tree& t, auto& s) {
             // A is collapsed in the persistent set, yet Gamma two levels below it is still
             // listed, because the filtered view does not consult that set.
             s.collapsed_groups = {t.a};
             s.search_text = "gamma";
         },
         {"*", "A@0", "B@1", "C@2"}},
        {"filtered-view collapse hides the matches below", [](Tree& t, auto& s) {
             s.search_text = "gamma";
             // A stays as a row since a match lies beneath it, but collapsing it here takes away B
             // and C.
             s.filter_collapsed_groups = {t.a};
         },
         {"*", "A@0"}},
        {"level filter keeps groups with a member there", [](auto&, auto& s) { s.level_filter = {"L1"}; },
         {"*", "A@0", "B@1", "C@2", "P@0", "S@1", "Q@0", "S@1"}},
        {"inactive filter keeps the inactive group and its path", [](Tree& t, auto& s) {
             // S has two parents, P and Q, so one inactive group brings back both paths and is
             // listed twice. P and Q are kept merely as the way to it.
             t.dictionary().groups[t.s].is_active = false;
             s.activity_filter = ActivityFilter::Inactive;
         },
         {"*", "P@0", "S@1", "Q@0", "S@1"}},
    };
    for (const auto& c : cases) {
        // The dictionary is rebuilt for each case as well as the state, because a setter may
        // change groups; a shared tree would carry the inactive S into later cases.
        Tree tree;
        DestinationDictionaryEditorState state;
        c.set(tree, state);
        const auto data = dde::collect_view_data(tree.model, state, false);
        EXPECT_EQ(tree_names(tree, data.group_rows), c.expected) << c.what;
    }
}

// The rows are the root, A, B and C in that order, and C is the match. The same state is then used
// again with the search cleared to show the normal view's flags.
TEST(GroupTreeRows, FlagsOfAPathToAMatch) {
    Tree tree;
    DestinationDictionaryEditorState state;
    state.collapsed_groups = {tree.a};
    state.search_text = "gamma";
    const auto rows = dde::collect_view_data(tree.model, state, false).group_rows;
    // Fixes the row count before the rows are indexed by position.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FALSE(rows[0].has_children) << "no destination passed the search";
    const auto& a = rows[1];
    // Children are shown although is_expanded is false: the flag still reports the persistent set,
    // where A is collapsed, while the filtered view opens the path regardless. Code that draws the
    // tree must go by shows_children.
    EXPECT_TRUE(a.shows_children);
    EXPECT_FALSE(a.is_expanded);
    EXPECT_FALSE(a.matches_filters);
    EXPECT_TRUE(a.has_matching_descendants);
    EXPECT_TRUE(a.in_filtered_view);
    // B is on the path without matching itself, whereas C matches and has nothing matching below
    // it.
    EXPECT_FALSE(rows[2].matches_filters);
    EXPECT_TRUE(rows[3].matches_filters);
    EXPECT_FALSE(rows[3].has_matching_descendants);

    // Back in the normal view the collapsed A hides B and C again, which leaves the root, A, P, S,
    // Q and S: six rows.
    state.search_text.clear();
    const auto normal = dde::collect_view_data(tree.model, state, false).group_rows;
    ASSERT_EQ(normal.size(), 6u);
    EXPECT_TRUE(normal[0].has_children) << "destinations passed the filters";
    EXPECT_TRUE(normal[1].has_children);
    // Having children and showing them are separate: A keeps has_children while collapsed, so it
    // can still be opened.
    EXPECT_FALSE(normal[1].shows_children);
}

// The root row does not depend on any group being present, so callers can count on at least one
// row.
TEST(GroupTreeRows, EmptyDictionaryGivesTheRootRowAlone) {
    dest_dict_fixture::Dictionary empty;
    const auto rows = dde::collect_view_data(empty.model, {}, false).group_rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].group_id);
    EXPECT_FALSE(rows[0].has_children);
}

// Hand-made children maps over a real dictionary: hierarchies the member sets cannot
// give (cycles, self references, deep shared diamonds, children the dictionary does not
// hold) still give finite trees.
struct Hand {
    // Holds the real groups and their names, while the hierarchy comes from the children map below
    // and not from these groups' members.
    dest_dict_fixture::Dictionary dictionary;
    std::map<std::string, DestinationGroupId> ids;
    dde::GroupChildrenMap children;

    // The group named `name` (its message text), made in the dictionary unless `held` is false.
    DestinationGroupId id(const std::string& name, bool held = true) {
        // A name stands for one group throughout a test, so edges can repeat names freely and
        // still meet at the same id.
        if (auto it = ids.find(name); it != ids.end()) return it->second;
        // Numbered by how many names came before, read before this one is stored: the first gets
        // 100, the next 101. The order in which a test mentions names therefore fixes their ids.
        const DestinationGroupId g(dest_dict_fixture::ordered_uuid(2, 100 + ids.size()));
        ids[name] = g;
        dictionary.names[g.uuid()] = name;
        // An id that is not held can still be put in the children map and named by the test, but
        // the dictionary has no group for it.
        if (held) {
            lib_model::dest_dict::model::DestinationGroup group;
            group.id = g;
            group.msg.text = name;
            (void)dictionary.dictionary().insert_group(std::move(group));
        }
        return g;
    }
    // Making the child's id touches the id map and the dictionary but not the children map, so the
    // parent's list stays valid while the child is created.
    void edge(const std::string& parent, const std::string& child) { children[id(parent)].push_back(id(child)); }

    // The state goes in by address. The default one is a temporary that lives until the caller's
    // full expression ends, which covers the build.
    dde::GroupTreeRows rows(const DestinationDictionaryEditorState& state = {}) {
        const auto& held = dictionary.model.destination_dictionary;
        return dde::build_group_tree_rows(children, held, dde::MembershipLabels(held), {}, {&state, false, 0});
    }
    std::vector<std::string> listed(const dde::GroupTreeRows& tree) {
        std::vector<std::string> out;
        for (const auto& row : tree.rows) {
            out.push_back(row.group_id ? dictionary.name(*row.group_id) + "@" + std::to_string(row.depth) : "*");
        }
        return out;
    }
};

// The check is made along the path from the top and not over the whole tree: a group is left out
// under itself, yet a shared child still appears under each parent. In the first case neither
// group is a top one, so a starts the tree, b follows, and a is not repeated.
TEST(GroupTreeRows, CyclesAreCutWhereAGroupWouldBeItsOwnAncestor) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edges;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"two groups inside each other", {{"a", "b"}, {"b", "a"}}, {"*", "a@0", "b@1"}},
        {"a group inside itself", {{"a", "a"}}, {"*", "a@0"}},
        {"a cycle below a top group", {{"t", "a"}, {"a", "b"}, {"b", "a"}}, {"*", "t@0", "a@1", "b@2"}},
        {"shared child listed under each parent", {{"p", "s"}, {"q", "s"}}, {"*", "p@0", "s@1", "q@0", "s@1"}},
    };
    for (const auto& c : cases) {
        Hand hand;
        for (const auto& [parent, child] : c.edges) hand.edge(parent, child);
        const auto tree = hand.rows();
        EXPECT_EQ(hand.listed(tree), c.expected) << c.what;
        // Stopping at a repeated ancestor loses no group from the listing, so it does not count as
        // a cut; that flag is for the limits.
        EXPECT_FALSE(tree.cut) << c.what;
    }
    // The filtered view over a cycle: only the path to the match.
    Hand hand;
    // The match hangs below b, which is itself part of the cycle. The search must follow a to b to
    // the match without going round again.
    hand.edge("a", "b");
    hand.edge("b", "a");
    hand.edge("b", "match");
    DestinationDictionaryEditorState state;
    state.search_text = "match";
    EXPECT_EQ(hand.listed(hand.rows(state)), (std::vector<std::string>{"*", "a@0", "b@1", "match@2"}));

    // A child the dictionary does not hold is left out.
    Hand missing;
    // The ghost has an id and an edge but no group in the dictionary. Skipping it must neither
    // stop its sibling b from being listed nor set the cut flag.
    missing.children[missing.id("a")].push_back(missing.id("ghost", false));
    missing.edge("a", "b");
    const auto tree = missing.rows();
    EXPECT_EQ(missing.listed(tree), (std::vector<std::string>{"*", "a@0", "b@1"}));
    EXPECT_FALSE(tree.cut);
}

// Two hierarchies that are free of cycles but too big to list whole, one by its number of paths
// and one by its depth. Each must stop at its own limit and report it.
TEST(GroupTreeRows, SharedDiamondsAndDeepChainsStayWithinTheLimits) {
    // Twenty layers of two groups, each under both groups of the layer above: 2^20 paths.
    Hand diamond;
    // Runs over layers 0 to 18 and links each to the next, four edges a time. That is just 40
    // groups, but the number of paths doubles with every layer.
    for (int layer = 0; layer + 1 < 20; ++layer) {
        for (const char* from : {"x", "y"}) {
            for (const char* to : {"x", "y"}) {
                diamond.edge(from + std::to_string(layer), to + std::to_string(layer + 1));
            }
        }
    }
    // One group above both halves of layer 0 gives the tree a single top.
    diamond.edge("top", "x0");
    diamond.edge("top", "y0");
    const auto tree = diamond.rows();
    EXPECT_TRUE(tree.cut);
    // The budget grows with the number of groups, here 41 with the top one, and not with the
    // paths. The extra one is the root row.
    EXPECT_LE(tree.rows.size(), dde::group_tree_visit_budget(diamond.ids.size()) + 1);

    // A chain deeper than the cap: listed down to the cap, then cut.
    Hand chain;
    // Makes twice as many groups as the depth cap, each inside the one before: c1000 holds c1001,
    // which holds c1002, and so on.
    for (std::size_t i = 0; i + 1 < 2 * dde::kMaxGroupTreeDepth; ++i) {
        chain.edge(fmt::format("c{}", 1000 + i), fmt::format("c{}", 1001 + i));
    }
    const auto deep = chain.rows();
    EXPECT_TRUE(deep.cut);
    // Depths start at 0, so the cap allows that many group rows, the last at the cap minus one,
    // and the root row adds one more.
    EXPECT_EQ(deep.rows.size(), dde::kMaxGroupTreeDepth + 1);
    EXPECT_EQ(deep.rows.back().depth, dde::kMaxGroupTreeDepth - 1);
}

// The selection is applied to rows that were already filtered and sorted, and it can only drop
// rows. Selecting the root lifts the narrowing even when a group is selected with it.
TEST(DictionaryViewData, NarrowingToTheGroupSelection) {
    struct Case {
        const char* what;
        // Takes the tree because the group ids exist only once the fixture has been built.
        std::function<std::set<GroupTreeSelection>(const Tree&)> selection;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"root: all rows", [](const Tree&) { return std::set{GroupTreeSelection::root()}; },
         {"d4", "d2", "d1", "d6", "d7", "d3", "d5"}},
        {"root with a group: all rows",
         [](const Tree& t) { return std::set{GroupTreeSelection::root(), GroupTreeSelection::group(t.c)}; },
         {"d4", "d2", "d1", "d6", "d7", "d3", "d5"}},
        {"a group: its subtree", [](const Tree& t) { return std::set{GroupTreeSelection::group(t.b)}; },
         {"d2", "d3"}},
        {"two overlapping groups: the union once, in row order",
         [](const Tree& t) { return std::set{GroupTreeSelection::group(t.p), GroupTreeSelection::group(t.q)}; },
         {"d4", "d6", "d5"}},
    };
    Tree tree;
    for (const auto& c : cases) {
        DestinationDictionaryEditorState state;
        // Collected before the selection is set: the rows and the hierarchy come from the filters,
        // and the narrowing is a step of its own afterwards.
        const auto data = dde::collect_view_data(tree.model, state, false);
        state.group_tree_selection = c.selection(tree);
        // P and Q both reach S, so what lies in S is found twice; each destination must still come
        // out once, in row order and not in selection order.
        const auto shown = dde::filter_destination_rows_for_selection(state, data.hierarchy, data.destination_rows);
        EXPECT_EQ(destination_names(tree, shown), c.expected) << c.what;
    }
}

// The two groups contain each other, so the walk must remember where it has been. Starting from a,
// it reaches d through b.
TEST(DictionaryViewData, SubtreeOfACycleIsFinite) {
    dde::DerivedHierarchy hierarchy;
    const DestinationGroupId a(dest_dict_fixture::ordered_uuid(2, 1));
    const DestinationGroupId b(dest_dict_fixture::ordered_uuid(2, 2));
    const DestinationId d(dest_dict_fixture::ordered_uuid(1, 1));
    hierarchy[a] = {DestinationNodeRef::group(b)};
    hierarchy[b] = {DestinationNodeRef::group(a), DestinationNodeRef::destination(d)};
    EXPECT_EQ(dde::destination_ids_for_group_subtree(hierarchy, a), std::set<DestinationId>{d});
    // An id with no entry in the hierarchy gives an empty set rather than an error.
    EXPECT_TRUE(dde::destination_ids_for_group_subtree(hierarchy, DestinationGroupId(dest_dict_fixture::ordered_uuid(2, 3))).empty());
}

// A click looks for messages that point at exactly the clicked node, and signs are listed once
// however many of their messages match.
TEST(SignPulses, ExactNodeMatchesOncePerSign) {
    Tree tree;
    (void)tree.manual("m1", DestinationNodeRef::destination(tree.d1), 0);
    (void)tree.manual("m2", DestinationNodeRef::destination(tree.d1), 1);
    (void)tree.manual("m3", DestinationNodeRef::group(tree.a));
    // An automatically identified message with only its sign and face filled in. The expected
    // lists below have no entry for it.
    lib_model::sign_msg::SignMsgIdAuto identification;
    identification.sfk = {lib_model::SignKey(dest_dict_fixture::ordered_uuid(5, 2)), 0};
    (void)tree.model.sign_messages.insert(lib_model::SignMsgKey(dest_dict_fixture::ordered_uuid(4, 9)),
                                          lib_model::sign_msg::SignMsgType{identification});
    // Two messages point at d1, on faces 0 and 1 of the same sign, and the sign is returned once.
    EXPECT_EQ(dde::pulse_sign_keys_for_destination_ref(tree.model, DestinationNodeRef::destination(tree.d1)),
              std::vector<lib_model::SignKey>{tree.sign_key});
    EXPECT_EQ(dde::pulse_sign_keys_for_destination_ref(tree.model, DestinationNodeRef::group(tree.a)),
              std::vector<lib_model::SignKey>{tree.sign_key});
    // B lies inside A, which has a message, and d2 lies inside B, yet both give nothing: a group's
    // message is not passed down to what it contains.
    EXPECT_TRUE(dde::pulse_sign_keys_for_destination_ref(tree.model, DestinationNodeRef::group(tree.b)).empty());
    EXPECT_TRUE(dde::pulse_sign_keys_for_destination_ref(tree.model, DestinationNodeRef::destination(tree.d2)).empty());
}

}  // namespace

}  // namespace dest_dict_editor_view_test
