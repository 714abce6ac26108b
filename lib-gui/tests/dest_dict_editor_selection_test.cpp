// The dictionary editor's selections: clicks with Shift and Command, the arrow keys,
// select-and-reveal, the repair after each frame's rows; context ids and drag payloads;
// recursive collapse and expand on both collapsed sets; the collapsed groups restored
// from, pruned against and stored in the settings.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dest_dict_editor_fixture.hpp"
#include "lib_gui/editors/dest_dict_editor/group_tree_rows.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace dest_dict_editor_selection_test {

namespace {

using namespace dest_dict_editor_fixture;
using dde::ActiveBucket;
using lib_gui::Modifiers;

// Row keys 0..n-1 as destination ids.
std::vector<DestinationId> ids(std::size_t n) {
    std::vector<DestinationId> out;
    // For n = 3 the second arguments are 500, 501 and 502, and the position in the returned vector
    // is the row number. Nothing is added to a dictionary, so the click and arrow tests run on the
    // row list they pass in, not on rows collected from the model.
    for (std::size_t i = 0; i < n; ++i) out.push_back(DestinationId(dest_dict_fixture::ordered_uuid(1, 500 + i)));
    return out;
}

// Turns a selection back into ascending row numbers, so expectations can be written as plain
// indexes. An id that is selected but missing from keys does not show up in the result.
std::vector<std::size_t> selected_rows(const std::set<DestinationId>& selection, const std::vector<DestinationId>& keys) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (selection.contains(keys[i])) rows.push_back(i);
    }
    return rows;
}

TEST(DictionaryEditorState, NewEditorDefaults) {
    Tree tree;
    EditorOver over(std::move(tree.model));
    const auto& s = over.st();
    // The group selection starts on the root row and not empty, unlike the destination selection
    // below; the other group tests rely on this starting point.
    EXPECT_EQ(s.group_tree_selection, std::set{GroupTreeSelection::root()});
    EXPECT_TRUE(s.destination_selection.empty());
    EXPECT_FLOAT_EQ(s.split_fraction, 0.45f);
    EXPECT_EQ(s.column_widths, (dde::ColumnWidths{280, 84, 116, 116, 72, 118, 118, 126, 66, 92}));
    EXPECT_EQ(s.activity_filter, dde::ActivityFilter::All);
    EXPECT_EQ(s.attached_filter, dde::AttachedFilter::All);
    EXPECT_EQ(s.bounded_filter, dde::BoundedFilter::All);
    EXPECT_TRUE(s.search_text.empty());
    EXPECT_TRUE(s.selection_focused);
    EXPECT_FALSE(s.props_editor || s.delete_guard || s.import_dialog || s.import_loader);
    EXPECT_EQ(s.active_bucket, ActiveBucket::None);
    EXPECT_EQ(over.ed().host_label, "window");
    // A bare state struct has 0.0 here, so the 0.45 checked above comes from building the editor
    // and not from the struct's own defaults.
    EXPECT_FLOAT_EQ(dde::DestinationDictionaryEditorState{}.split_fraction, 0.0f);
}

TEST(DictionarySelection, ClicksWithShiftAndCommand) {
    struct Step {
        std::size_t row;
        Modifiers modifiers;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // Must be in ascending order, because selected_rows walks the keys from the first row to
        // the last.
        std::vector<std::size_t> expected;
        std::optional<std::size_t> anchor;
    };
    const Modifiers shift = Modifiers::shift_only();
    const Modifiers command = Modifiers::command();
    // Shift replaces the earlier range instead of adding to it: 5, then shift 2 gives 2..5, then
    // shift 8 gives 5..8, and rows 2 to 4 drop out. Command moves the anchor to the clicked row
    // even when that click removes it, so removing row 1 from {1, 4} leaves {4} with anchor 1.
    const std::vector<Case> cases = {
        {"plain click", {{3, {}}}, {3}, 3},
        {"shift-click without anchor is a plain click", {{4, shift}}, {4}, 4},
        {"shift range from anchor 5 to row 2", {{5, {}}, {2, shift}}, {2, 3, 4, 5}, 5},
        {"a further shift-click keeps the anchor", {{5, {}}, {2, shift}, {8, shift}}, {5, 6, 7, 8}, 5},
        {"command adds", {{1, {}}, {4, command}}, {1, 4}, 4},
        {"command removes", {{1, {}}, {4, command}, {1, command}}, {4}, 1},
        {"command on an empty selection selects", {{6, command}}, {6}, 6},
    };
    Tree tree;
    EditorOver over(std::move(tree.model));
    const auto keys = ids(10);
    for (const auto& c : cases) {
        // One editor serves all cases, so the selection and the anchor both have to go. With the
        // anchor 3 left from the first case, the shift-click on row 4 would have something to
        // extend from and would no longer test the case without an anchor.
        over.st().destination_selection.clear();
        over.st().destination_anchor_row.reset();
        // The last argument says that the selection has the focus; with false the click would not
        // change the selected rows, as AClickWithoutFocusOnlyBringsItBack shows.
        for (const auto& step : c.steps) over.ed().click_destination_row(step.row, keys, step.modifiers, true);
        EXPECT_EQ(selected_rows(over.st().destination_selection, keys), c.expected) << c.what;
        EXPECT_EQ(over.st().destination_anchor_row, c.anchor) << c.what;
        EXPECT_EQ(over.st().active_bucket, ActiveBucket::Destinations) << c.what;
    }
}

// Follows the group selection through {root}, {root, a}, {b} and back to {root}: taking away the
// last group falls back to the root row and does not leave an empty set.
TEST(DictionarySelection, GroupClicksKeepTheRootRule) {
    Tree tree;
    const auto a = tree.a;
    const auto b = tree.b;
    EditorOver over(std::move(tree.model));
    // The position in this list is the row number handed to click_group_row, so 0 is the root row,
    // 1 is a and 2 is b.
    const std::vector<GroupTreeSelection> keys = {GroupTreeSelection::root(), GroupTreeSelection::group(a),
                                                  GroupTreeSelection::group(b)};
    auto& s = over.st();
    // Command-click a group while only the root row is selected: both.
    over.ed().click_group_row(1, keys, Modifiers::command(), true);
    // The root row stays selected beside the added group; a Command-click does not swap one for
    // the other.
    EXPECT_EQ(s.group_tree_selection, (std::set{keys[0], keys[1]}));
    // A plain click: that group alone; Command-click it again: the root row, no anchor.
    over.ed().click_group_row(2, keys, {}, true);
    EXPECT_EQ(s.group_tree_selection, std::set{keys[2]});
    over.ed().click_group_row(2, keys, Modifiers::command(), true);
    EXPECT_EQ(s.group_tree_selection, std::set{keys[0]});
    EXPECT_FALSE(s.group_anchor_row);
    // Each counted click on a group sent the inspector message, also the removing one.
    const auto sent = over.sent();
    // An assertion that stops the test, because the next line reads index 2 and a shorter list
    // would be read past its end.
    ASSERT_EQ(sent.size(), 3u);
    // The message names b although this click has just taken b out of the selection: it follows
    // the clicked row, not the resulting selection.
    EXPECT_EQ(sent[2], Msg{Msg::SelectSignInspectorMessagesForDestination{DestinationNodeRef::group(b)}});
}

TEST(DictionarySelection, AClickWithoutFocusOnlyBringsItBack) {
    Tree tree;
    EditorOver over(std::move(tree.model));
    const auto keys = ids(4);
    // Row 0 is selected and row 2 is clicked, so a click that wrongly changed the selection would
    // be seen.
    over.st().destination_selection = {keys[0]};
    over.st().selection_focused = false;
    // Without focus the click still sets the focus flag and the active table, but leaves the rows
    // alone. The same click repeated with focus then selects row 2.
    over.ed().click_destination_row(2, keys, {}, false);
    EXPECT_EQ(over.st().destination_selection, std::set{keys[0]});
    EXPECT_TRUE(over.st().selection_focused);
    EXPECT_EQ(over.st().active_bucket, ActiveBucket::Destinations);
    over.ed().click_destination_row(2, keys, {}, true);
    EXPECT_EQ(over.st().destination_selection, std::set{keys[2]});
}

TEST(DictionarySelection, ClickFillsThePulseLists) {
    Tree tree;
    const auto d1 = tree.d1;
    // The target point and the manual entry both refer to d1 and must exist before the model is
    // moved into the editor, since the click looks them up there.
    const auto point = tree.target("p1", d1);
    (void)tree.manual("m1", DestinationNodeRef::destination(d1));
    const auto sign = tree.sign_key;
    EditorOver over(std::move(tree.model));
    const std::vector<DestinationId> keys = {d1};
    over.ed().click_destination_row(0, keys, {}, true);
    // The click gathers what refers to the clicked destination: the target point goes into one
    // list, the key of the sign into the other.
    EXPECT_EQ(over.ed().pending_target_point_pulses, std::vector{point});
    EXPECT_EQ(over.ed().pending_sign_pulses, std::vector{sign});
    // The root row empties both lists.
    const std::vector<GroupTreeSelection> groups = {GroupTreeSelection::root()};
    // The lists are still filled from the click on d1, so finding them empty afterwards proves
    // that a click replaces them and does not add to them.
    over.ed().click_group_row(0, groups, {}, true);
    EXPECT_TRUE(over.ed().pending_target_point_pulses.empty());
    EXPECT_TRUE(over.ed().pending_sign_pulses.empty());
}

TEST(DictionaryNavigation, ArrowKeys) {
    struct Case {
        const char* what;
        std::vector<std::size_t> selected;
        std::optional<std::size_t> anchor;
        // With extend set, a press acts like Shift with an arrow key; several presses in one case
        // run in order on the same state.
        std::vector<std::pair<int, bool>> presses;  // (delta, extend)
        std::vector<std::size_t> expected;
        std::optional<std::size_t> expected_anchor;
    };
    // With nothing selected a plain press starts from an end of the table: down acts as if from
    // row 0 and lands on 1, up as if from row 9 and lands on 8. With Shift the anchor stays and
    // the opposite end of the range moves: {2, 3, 4} with anchor 2 grows to 5 on down, with anchor
    // 4 it grows to 1 on up. Moving back towards the anchor shrinks the range, so {3, 4} becomes
    // {3}.
    const std::vector<Case> cases = {
        {"down with nothing selected: the second row", {}, {}, {{1, false}}, {1}, 1},
        {"up with nothing selected: row n-2", {}, {}, {{-1, false}}, {8}, 8},
        {"up on row 0 stays", {0}, 0, {{-1, false}}, {0}, 0},
        {"down on the last row stays", {9}, 9, {{1, false}}, {9}, 9},
        {"down moves from the anchor", {4}, 4, {{1, false}}, {5}, 5},
        {"shift+down from row 3 without anchor", {3}, {}, {{1, true}}, {3, 4}, 3},
        {"then shift+up: row 3 alone", {3}, {}, {{1, true}, {-1, true}}, {3}, 3},
        {"shift+up with nothing selected", {}, {}, {{-1, true}}, {8, 9}, 9},
        {"shift+down from a range below the anchor", {2, 3, 4}, 2, {{1, true}}, {2, 3, 4, 5}, 2},
        {"shift+up from a range above the anchor", {2, 3, 4}, 4, {{-1, true}}, {1, 2, 3, 4}, 4},
        {"shift with the anchor alone", {}, 6, {{1, true}}, {6, 7}, 6},
    };
    Tree tree;
    EditorOver over(std::move(tree.model));
    const auto keys = ids(10);
    for (const auto& c : cases) {
        auto& s = over.st();
        s.destination_selection.clear();
        // The start state is written directly instead of being clicked together, which allows
        // combinations such as an anchor on row 6 with no row selected.
        for (auto row : c.selected) s.destination_selection.insert(keys[row]);
        s.destination_anchor_row = c.anchor;
        // Names the table the arrows act on; the group rows passed below are empty because they
        // play no part here.
        s.active_bucket = ActiveBucket::Destinations;
        for (const auto& [delta, extend] : c.presses) over.ed().navigate_bucket_selection_by_arrow(delta, extend, {}, keys);
        EXPECT_EQ(selected_rows(s.destination_selection, keys), c.expected) << c.what;
        EXPECT_EQ(s.destination_anchor_row, c.expected_anchor) << c.what;
    }
}

TEST(DictionaryNavigation, NoActiveTableMeansTheDestinations) {
    Tree tree;
    const auto a = tree.a;
    EditorOver over(std::move(tree.model));
    const auto keys = ids(3);
    const std::vector<GroupTreeSelection> groups = {GroupTreeSelection::root(), GroupTreeSelection::group(a)};
    // Group rows are passed as well, so the choice of the destinations comes from the missing
    // active table and not from a lack of groups. The choice is also stored, as the next check
    // shows.
    over.ed().navigate_bucket_selection_by_arrow(1, false, groups, keys);
    EXPECT_EQ(over.st().active_bucket, ActiveBucket::Destinations);
    EXPECT_EQ(over.st().destination_selection, std::set{keys[1]});
    EXPECT_EQ(over.st().group_tree_selection, std::set{GroupTreeSelection::root()});
    // In the groups table the arrows move the group selection.
    over.st().active_bucket = ActiveBucket::Groups;
    // The group selection starts on the root row at index 0, so one step down reaches index 1,
    // which is a, and the root row drops out.
    over.ed().navigate_bucket_selection_by_arrow(1, false, groups, keys);
    EXPECT_EQ(over.st().group_tree_selection, std::set{GroupTreeSelection::group(a)});
}

TEST(DictionarySelection, SelectAndRevealAGroupExpandsItsAncestorsOnce) {
    Tree tree;
    const auto [a, b, c] = std::tuple{tree.a, tree.b, tree.c};
    EditorOver over(std::move(tree.model));
    // The groups nest as a, then b, then c, so c is hidden behind two collapsed ancestors.
    over.st().collapsed_groups = {a, b};
    // Puts a and b into the settings first; otherwise the stored list would be empty from the
    // start and the later check on it would prove nothing. The message this causes is thrown away
    // on the next line.
    over.ed().persist_collapsed_group_nodes();
    (void)over.sent();
    over.st().destination_selection = {DestinationId(dest_dict_fixture::ordered_uuid(1, 1))};
    over.ed().select_group_and_scroll(c);
    EXPECT_TRUE(over.st().collapsed_groups.empty());
    EXPECT_EQ(over.st().group_tree_selection, std::set{GroupTreeSelection::group(c)});
    EXPECT_EQ(over.st().scroll_to_group, c);
    EXPECT_TRUE(over.st().destination_selection.empty());
    EXPECT_EQ(over.st().active_bucket, ActiveBucket::Groups);
    EXPECT_TRUE(over.stored_collapsed().empty());
    // Two ancestors were expanded but a single announcement goes out. The whole list is compared,
    // so revealing a group also sends no inspector message, unlike a click on its row.
    EXPECT_EQ(over.sent(), std::vector<Msg>{Msg{Msg::DestinationDictionaryUiStateChanged{}}});
}

TEST(DictionarySelection, SelectAndRevealADestinationKeepsOrResetsTheGroups) {
    Tree tree;
    const auto [a, p, d1] = std::tuple{tree.a, tree.p, tree.d1};
    EditorOver over(std::move(tree.model));
    // d1 is a direct member of a, so it is already visible with a selected and the narrowing can
    // stay.
    over.st().group_tree_selection = {GroupTreeSelection::group(a)};
    over.ed().select_destination_and_scroll(d1);
    EXPECT_EQ(over.st().group_tree_selection, std::set{GroupTreeSelection::group(a)}) << "a direct member";
    // d1 is not below p, so keeping p selected would hide the very row to be revealed. The group
    // selection goes back to the root row, and the anchor set here goes with it.
    over.st().group_tree_selection = {GroupTreeSelection::group(p)};
    over.st().group_anchor_row = 2;
    over.ed().select_destination_and_scroll(d1);
    EXPECT_EQ(over.st().group_tree_selection, std::set{GroupTreeSelection::root()});
    EXPECT_FALSE(over.st().group_anchor_row);
    EXPECT_EQ(over.st().destination_selection, std::set{d1});
    EXPECT_EQ(over.st().scroll_to_destination, d1);
    EXPECT_EQ(over.st().active_bucket, ActiveBucket::Destinations);
}

TEST(DictionarySelection, RepairDropsHiddenAndDeletedRows) {
    Tree tree;
    const auto [b, c, d2, d3, d7] = std::tuple{tree.b, tree.c, tree.d2, tree.d3, tree.d7};
    EditorOver over(std::move(tree.model));
    auto& s = over.st();
    // A group under a collapsed parent is no visible row: it leaves the selection.
    s.collapsed_groups = {b};
    // c lies below the collapsed b and has no row of its own, so the root row takes its place.
    s.group_tree_selection = {GroupTreeSelection::group(c)};
    s.group_anchor_row = 5;
    // d7 lies outside b and therefore outside c. It survives the first repair because the
    // destinations are checked against the root row's contents, after the fallback, and not
    // against those of the hidden c.
    s.destination_selection = {d2, d7};
    s.destination_anchor_row = 9;
    auto shown = over.ed().repair_selection(over.ed().collect_view_data(false));
    EXPECT_EQ(s.group_tree_selection, std::set{GroupTreeSelection::root()});
    EXPECT_FALSE(s.group_anchor_row);
    EXPECT_EQ(s.destination_selection, (std::set{d2, d7}));
    EXPECT_FALSE(s.destination_anchor_row);
    // Narrowed to B: d7 is not shown and leaves the selection.
    s.group_tree_selection = {GroupTreeSelection::group(b)};
    // Two rows are shown after the narrowing, with indexes 0 and 1, so this anchor is still valid
    // and is kept, while the anchor 9 above was dropped.
    s.destination_anchor_row = 1;
    shown = over.ed().repair_selection(over.ed().collect_view_data(false));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(s.destination_selection, std::set{d2});
    EXPECT_EQ(s.destination_anchor_row, 1u);
    // The last selected group deleted elsewhere: the root row, no anchor.
    s.group_anchor_row = 1;
    // Erases b straight from the model without any message, so the editor still has it selected;
    // the repair finds this by comparing the selection with freshly collected rows.
    over.model.write()->destination_dictionary_mut().groups.erase(b);
    (void)over.ed().repair_selection(over.ed().collect_view_data(false));
    EXPECT_EQ(s.group_tree_selection, std::set{GroupTreeSelection::root()});
    EXPECT_FALSE(s.group_anchor_row);
    (void)d3;
}

TEST(DictionaryContext, ContextIdsAndDragPayloads) {
    Tree tree;
    const auto [a, b, p, q, s_] = std::tuple{tree.a, tree.b, tree.p, tree.q, tree.s};
    const auto [d1, d2, d3, d4, d5, d6] = std::tuple{tree.d1, tree.d2, tree.d3, tree.d4, tree.d5, tree.d6};
    EditorOver over(std::move(tree.model));
    auto& s = over.st();
    auto& ed = over.ed();
    // Groups: the root row alone has no context groups.
    EXPECT_TRUE(ed.group_ids_for_context(GroupTreeSelection::root()).empty());
    s.group_tree_selection = {GroupTreeSelection::group(q), GroupTreeSelection::group(p)};
    EXPECT_EQ(ed.group_ids_for_context(GroupTreeSelection::group(q)), (std::vector{p, q}));
    EXPECT_EQ(ed.group_ids_for_context(GroupTreeSelection::group(a)), std::vector{a});
    // The root row gives the selected groups even though it is not selected itself; it is empty
    // only when no group is selected, as in the first check.
    EXPECT_EQ(ed.group_ids_for_context(GroupTreeSelection::root()), (std::vector{p, q}));
    // Destinations: the clicked row alone unless it is selected.
    s.destination_selection = {d3, d1, d2};
    // The clicked row is part of the selection, so the whole selection is the context, d3
    // included. This list knows nothing of filters, in contrast to the drag payload below.
    EXPECT_EQ(ed.destination_ids_for_context(d2), (std::vector{d1, d2, d3}));
    EXPECT_EQ(ed.destination_ids_for_context(d4), std::vector{d4});
    // A drag takes the shown rows of the context, in table order.
    const std::vector<DestinationId> shown = {d4, d2, d1};  // d3 hidden by a filter
    // The context of d1 is {d1, d2, d3}. Walking the shown rows d4, d2, d1 and keeping those in
    // the context gives d2, d1: the order comes from the table, and the hidden d3 stays behind.
    EXPECT_EQ(ed.destination_drag_payload_for_row(d1, shown), (std::vector{d2, d1}));
    EXPECT_EQ(ed.destination_drag_payload_for_row(d4, shown), std::vector{d4});
    // Overlapping selected groups: each destination once, in table order.
    EXPECT_EQ(ed.destination_drag_payload_for_groups(p), (std::vector{d4, d6, d5}));
    // An unselected group: its subtree alone.
    EXPECT_EQ(ed.destination_drag_payload_for_groups(b), (std::vector{d2, d3}));
    // A group without destinations below it: nothing to drag.
    over.model.write()->destination_dictionary_mut().insert_group([&] {
        lib_model::dest_dict::model::DestinationGroup empty;
        empty.id = DestinationGroupId(dest_dict_fixture::ordered_uuid(2, 77));
        return empty;
    }());
    EXPECT_TRUE(ed.destination_drag_payload_for_groups(DestinationGroupId(dest_dict_fixture::ordered_uuid(2, 77))).empty());
    (void)s_;
}

TEST(DictionarySubtreeActions, PersistentSet) {
    Tree tree;
    const auto [a, b, c, p] = std::tuple{tree.a, tree.b, tree.c, tree.p};
    EditorOver over(std::move(tree.model));
    auto& ed = over.ed();
    auto& s = over.st();
    const std::vector<DestinationGroupId> context = {a};
    // b already lies below a, so naming both gives the same set as a alone. The result contains
    // the named groups as well as those below them.
    EXPECT_EQ(ed.group_subtree_ids(std::vector{a, b}), (std::set{a, b, c}));
    // The pair is (collapse enabled, expand enabled). With nothing collapsed there is only
    // something to collapse, and an empty context enables neither.
    EXPECT_EQ(ed.group_subtree_collapse_actions_enabled(context), std::pair(true, false));
    EXPECT_EQ(ed.group_subtree_collapse_actions_enabled({}), std::pair(false, false));
    s.destination_selection = {DestinationId(dest_dict_fixture::ordered_uuid(1, 1))};
    s.destination_anchor_row = 0;
    ed.set_group_subtrees_collapsed_and_select_context(context, true);
    // c has no groups below it and is still put into the set, so the set holds the entire subtree
    // and not just the groups that have children.
    EXPECT_EQ(s.collapsed_groups, (std::set{a, b, c}));
    std::vector<std::string> stored = {id_text(a), id_text(b), id_text(c)};
    // The settings keep the ids sorted as text, so the expected list is sorted the same way before
    // the two are compared.
    std::ranges::sort(stored);
    EXPECT_EQ(over.stored_collapsed(), stored);
    EXPECT_EQ(s.group_tree_selection, std::set{GroupTreeSelection::group(a)});
    EXPECT_TRUE(s.destination_selection.empty());
    EXPECT_FALSE(s.group_anchor_row || s.destination_anchor_row);
    EXPECT_EQ(s.active_bucket, ActiveBucket::Groups);
    // Three groups were collapsed in one call and one message was sent. Reading the messages also
    // empties the list, which the check for no messages below depends on.
    EXPECT_EQ(over.sent().size(), 1u);
    // Collapsed already: collapse disabled, expand enabled; collapsing again writes nothing.
    EXPECT_EQ(ed.group_subtree_collapse_actions_enabled(context), std::pair(false, true));
    // Moves the selection away from a, to show that the second call still selects the context even
    // though the collapsed set does not change.
    s.group_tree_selection = {GroupTreeSelection::group(p)};
    ed.set_group_subtrees_collapsed_and_select_context(context, true);
    EXPECT_TRUE(over.sent().empty());
    EXPECT_EQ(s.group_tree_selection, std::set{GroupTreeSelection::group(a)});
    // Only B collapsed: both enabled for A.
    s.collapsed_groups = {b};
    EXPECT_EQ(ed.group_subtree_collapse_actions_enabled(context), std::pair(true, true));
    ed.set_group_subtrees_collapsed_and_select_context(context, false);
    EXPECT_TRUE(s.collapsed_groups.empty());
    EXPECT_TRUE(over.stored_collapsed().empty());
}

TEST(DictionarySubtreeActions, FilteredSetLeavesTheSettingsAlone) {
    Tree tree;
    const auto [a, b, c] = std::tuple{tree.a, tree.b, tree.c};
    EditorOver over(std::move(tree.model));
    auto& ed = over.ed();
    const std::vector<DestinationGroupId> context = {b};
    EXPECT_EQ(ed.group_subtree_filter_collapse_actions_enabled(context), std::pair(true, false));
    ed.set_group_subtrees_filter_collapsed_and_select_context(context, true);
    // The filtered view has its own set: c, below b, joins it, while the set for the normal view,
    // the settings and the message list stay untouched.
    EXPECT_EQ(over.st().filter_collapsed_groups, (std::set{b, c}));
    EXPECT_TRUE(over.st().collapsed_groups.empty());
    EXPECT_TRUE(over.stored_collapsed().empty());
    EXPECT_TRUE(over.sent().empty());
    EXPECT_EQ(ed.group_subtree_filter_collapse_actions_enabled(context), std::pair(false, true));
    // A change of the filters empties the filtered-view set.
    over.st().search_text = "x";
    // The search text was changed directly in the state; this call compares the filters with the
    // earlier ones and drops the set that belonged to them.
    ed.apply_filter_signature();
    EXPECT_TRUE(over.st().filter_collapsed_groups.empty());
    (void)a;
}

TEST(CollapsedGroups, RestoredPrunedAndStored) {
    Tree tree;
    const auto [a, b, c] = std::tuple{tree.a, tree.b, tree.c};
    lib_settings::settings::Settings stored;
    // Out of order, a text that is no id, and a group that is gone.
    stored.destination_dictionary_ui.collapsed_group_ids = {
        id_text(c), "not an id", id_text(DestinationGroupId(dest_dict_fixture::ordered_uuid(2, 99))), id_text(a)};
    EditorOver over(std::move(tree.model), stored);
    EXPECT_EQ(over.st().collapsed_groups, (std::set{a, c}));
    // All four entries are still stored, the unreadable one and the missing group included; they
    // are skipped in memory only.
    EXPECT_EQ(over.stored_collapsed().size(), 4u) << "restoring writes nothing";
    // The next store prunes and sorts.
    over.st().collapsed_groups.insert(DestinationGroupId(dest_dict_fixture::ordered_uuid(2, 98)));
    over.ed().persist_collapsed_group_nodes();
    std::vector<std::string> expected = {id_text(a), id_text(c)};
    std::ranges::sort(expected);
    EXPECT_EQ(over.stored_collapsed(), expected);
    EXPECT_EQ(over.sent().size(), 1u);
    // An equal list writes and announces nothing.
    over.ed().persist_collapsed_group_nodes();
    EXPECT_TRUE(over.sent().empty());
    // A list that differs only in order counts as a change.
    over.settings.write()->destination_dictionary_ui.collapsed_group_ids = {expected[1], expected[0]};
    over.ed().persist_collapsed_group_nodes();
    EXPECT_EQ(over.stored_collapsed(), expected);
    EXPECT_EQ(over.sent().size(), 1u);
    // No groups at all: nothing is restored, whatever is stored.
    dest_dict_fixture::Dictionary empty;
    // Uses the same stored list as the first editor, so the empty result comes from the empty
    // dictionary and not from missing settings.
    EditorOver bare(std::move(empty.model), stored);
    EXPECT_TRUE(bare.st().collapsed_groups.empty());
    (void)b;
}

TEST(CollapsedGroups, TwoEditorsFollowEachOtherThroughTheBus) {
    Tree tree;
    const auto [a, b] = std::tuple{tree.a, tree.b};
    EditorOver over(std::move(tree.model));
    // Shares the model, the settings and the dispatcher with the first editor. It is built before
    // a is collapsed, so it can learn of the change only through the message.
    auto window = DestinationDictionaryEditor::new_with_settings(over.model, over.settings, over.dispatcher);
    over.st().collapsed_groups = {a};
    over.ed().persist_collapsed_group_nodes();
    (void)over.sent();  // the announcement has been relayed by now
    // The second editor takes up the change only when it drains its own messages; this has to come
    // after the relay on the line above.
    window.drain_messages();
    EXPECT_EQ(window.state.collapsed_groups, std::set{a});
    // A dictionary change prunes both sets in memory only.
    window.state.filter_collapsed_groups = {b};
    over.model.write()->destination_dictionary_mut().groups.erase(a);
    over.model.write()->destination_dictionary_mut().groups.erase(b);
    // Announced by hand, since the groups were erased directly in the model; the relay and the
    // drain that follow carry the message to the second editor.
    over.probe.notify_dispatcher(Msg{Msg::DestinationDictionaryChanged{}});
    (void)over.sent();
    window.drain_messages();
    EXPECT_TRUE(window.state.collapsed_groups.empty());
    EXPECT_TRUE(window.state.filter_collapsed_groups.empty());
    // The stored list still holds the erased a: pruning after a dictionary change does not write,
    // and the entry remains until the next store.
    EXPECT_EQ(over.stored_collapsed().size(), 1u);
}

TEST(DictionaryViewData, ACutTreeLogsOncePerDictionaryChange) {
    // Seventy groups nested by their member sets: deeper than the walk goes.
    dest_dict_fixture::Dictionary deep;
    std::vector<DestinationId> destinations;
    for (int i = 1; i <= 70; ++i) destinations.push_back(deep.destination(fmt::format("d{}", i), "Room"));
    for (int k = 1; k <= 70; ++k) {
        const auto g = deep.group(fmt::format("g{}", k), fmt::format("Level {}", k));
        // Group k holds destinations k to 70, so g1 has 70 members, g2 has 69 and g70 has one.
        // Each member set lies strictly inside the one before, which makes a single chain of 70
        // levels.
        for (int i = k; i <= 70; ++i) deep.member(g, destinations[static_cast<std::size_t>(i - 1)]);
    }
    EditorOver over(std::move(deep.model));
    // Installed before the first collection, because the warning is logged there and an earlier
    // one would not be counted.
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    const auto warnings = [&] {
        return std::ranges::count_if(log.lines(), [](const std::string& line) {
            return line.starts_with("WARN|lib_gui::model::dest_dict_editor|The destination group tree was cut short");
        });
    };
    const auto data = over.ed().collect_view_data(false);
    EXPECT_TRUE(data.group_tree_cut);
    // A single chain has one row per level, so the number of rows shows how deep the walk went
    // before it stopped.
    EXPECT_EQ(data.group_rows.size(), dde::kMaxGroupTreeDepth + 1);
    (void)over.ed().collect_view_data(false);
    // The second collection finds the same cut tree but stays silent, which keeps a view collected
    // every frame from filling the log.
    EXPECT_EQ(warnings(), 1);
    over.probe.notify_dispatcher(Msg{Msg::DestinationDictionaryChanged{}});
    (void)over.sent();
    // Draining the change message is what allows the warning again. The tree itself is unchanged,
    // so the next collection logs once more and the total becomes 2.
    over.ed().drain_messages();
    (void)over.ed().collect_view_data(false);
    EXPECT_EQ(warnings(), 2);
}

}  // namespace

}  // namespace dest_dict_editor_selection_test
