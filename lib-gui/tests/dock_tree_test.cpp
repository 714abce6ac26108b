// The dock's tile tree without a frame: building, the shown-tile walk, replacing a
// child, simplification, the checks a stored tree must pass, its stored form, the
// layout, splitter drags and tab drops.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib_gui/dock/tiles.hpp"
#include "lib_gui/dock/tree_json.hpp"
#include "lib_gui/dock/tree_layout.hpp"

namespace dock_tree_testing {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_gui::dock::Container;
using lib_gui::dock::DockMetrics;
using lib_gui::dock::DropZone;
using lib_gui::dock::Grid;
using lib_gui::dock::Linear;
using lib_gui::dock::LinearDir;
using lib_gui::dock::Pane;
using lib_gui::dock::SimplificationOptions;
using lib_gui::dock::Tabs;
using lib_gui::dock::TileId;
using lib_gui::dock::Tree;
namespace dock = lib_gui::dock;

// The same id is written out in the stored texts further down, so a pane read from them compares
// equal to level_pane(). The two must be changed together.
const lib_model::LevelKey kDockTestLevel = *lib_model::LevelKey::from_str("6f1c2a52-8d1e-4b61-9a4e-0a6f9b3f2c11");

Pane level_pane() { return Pane{Pane::PathNetwork{kDockTestLevel}}; }

// Schedule | sign face above dictionary + BoQ tabs (the default arrangement), ids:
// 1 schedule, 2 sign face, 3 dictionary, 4 BoQ, 5 tabs[1], 6 tabs[2], 7 split, 8 tabs[3,4], 9 root.
Tree make_dock_tree_fixture() {
    // Ids are handed out from 1 in the order of the insert calls, and the tests name tiles by
    // these numbers. Reordering or adding a call here shifts the ids they rely on.
    Tree tree;
    auto& t = tree.tiles;
    const TileId schedule = dock::insert_pane(t, Pane{Pane::MessageSchedule{}});
    const TileId face = dock::insert_pane(t, Pane{Pane::SignEditorVC{}});
    const TileId dictionary = dock::insert_pane(t, Pane{Pane::DestinationDictionary{}});
    const TileId boq = dock::insert_pane(t, Pane{Pane::SignBoq{}});
    const TileId a = dock::insert_tab_tile(t, {schedule});
    const TileId b = dock::insert_tab_tile(t, {face});
    // The last argument is the first child's share; the second child gets the rest. Here that is
    // half each, and for the root 0.75 above and 0.25 below.
    const TileId h = dock::insert_split_tile(t, LinearDir::Horizontal, a, b, 0.5f);
    const TileId c = dock::insert_tab_tile(t, {dictionary, boq});
    tree.root = dock::insert_split_tile(t, LinearDir::Vertical, h, c, 0.75f);
    return tree;
}

// The simplification results expected in this file hold for this set of options, with the last one
// off.
const SimplificationOptions kDockTestOptions{true, true, true, true, true, false};

TEST(DockTree, ShownWalkFollowsOnlyActiveTabsAndSkipsInvisibleTiles) {
    Tree tree = make_dock_tree_fixture();
    // Parents come before their children, and a container's children follow in order. Tile 4 is
    // missing because 3 is the active tab of 8.
    EXPECT_EQ(dock::shown_tiles(tree), (std::vector<TileId>{9, 7, 5, 1, 6, 2, 8, 3}));
    tree.tiles.tiles.at(8).get_if<Container>()->get_if<Tabs>()->active = 4;
    // Hiding 7 takes its whole subtree out of the walk: 5, 1, 6 and 2 vanish with it although they
    // are not marked themselves.
    tree.tiles.invisible.insert(7);
    EXPECT_EQ(dock::shown_tiles(tree), (std::vector<TileId>{9, 8, 4}));
    // A hidden root leaves nothing to show, and neither does a tree without a root.
    tree.tiles.invisible.insert(9);
    EXPECT_TRUE(dock::shown_tiles(tree).empty());
    tree.root.reset();
    EXPECT_TRUE(dock::shown_tiles(tree).empty());
}

TEST(DockTree, ReplaceChildTileKeepsPositionActiveTabShareAndGridCell) {
    Tree tree = make_dock_tree_fixture();
    const TileId fresh = dock::insert_pane(tree.tiles, level_pane());
    // Tab container: position and the active mark carry over.
    ASSERT_TRUE(dock::replace_child_tile(tree, 8, 3, fresh));
    const Tabs& tabs = *tree.tiles.tiles.at(8).get_if<Container>()->get_if<Tabs>();
    EXPECT_EQ(tabs.children, (std::vector<TileId>{fresh, 4}));
    // Tile 3 was the active tab, so the mark must pass to its replacement; otherwise it would name
    // a tile the container no longer holds.
    EXPECT_EQ(tabs.active, fresh);
    // Split: the share moves with the place.
    const TileId other = dock::insert_pane(tree.tiles, level_pane());
    ASSERT_TRUE(dock::replace_child_tile(tree, 9, 7, other));
    const Linear& root = *tree.tiles.tiles.at(9).get_if<Container>()->get_if<Linear>();
    EXPECT_EQ(root.children, (std::vector<TileId>{other, 8}));
    // Shares are keyed by child id, so the 0.75 of tile 7 has to be moved to the new id and the
    // old key removed.
    EXPECT_FLOAT_EQ(root.shares.at(other), 0.75f);
    EXPECT_FALSE(root.shares.contains(7));
    // Grid: the occupied cell is given over.
    const TileId grid = dock::insert_container(tree.tiles, Container{Grid{{std::nullopt, 5}, std::nullopt, {}, {}}});
    // The empty first cell has to stay empty: the children are optional ids, and their position is
    // the cell.
    ASSERT_TRUE(dock::replace_child_tile(tree, grid, 5, 6));
    EXPECT_EQ(tree.tiles.tiles.at(grid).get_if<Container>()->get_if<Grid>()->children,
              (std::vector<std::optional<TileId>>{std::nullopt, 6}));
    // Refusals: a missing parent, a pane as parent, a child not held.
    EXPECT_FALSE(dock::replace_child_tile(tree, 999, 5, 6));
    // Tile 1 exists but is a pane, which has no children to replace.
    EXPECT_FALSE(dock::replace_child_tile(tree, 1, 5, 6));
    // Tile 8 is a container, but 5 is not among its children.
    EXPECT_FALSE(dock::replace_child_tile(tree, 8, 5, 6));
}

TEST(DockTree, SimplificationPrunesCollapsesAndWrapsPanesInTabs) {
    // build makes the tree before simplification, and check looks at what simplify left of it.
    struct Case {
        const char* name;
        std::function<Tree()> build;
        std::function<void(const Tree&)> check;
    };
    const std::vector<Case> cases{
        {"empty tab container and empty split are removed",
         [] {
             // Emptying 5 sets off a chain: 5 is pruned, 7 is left with the single child 6, and 7
             // then gives way to it.
             Tree tree = make_dock_tree_fixture();
             tree.tiles.tiles.at(5).get_if<Container>()->get_if<Tabs>()->children.clear();
             return tree;
         },
         [](const Tree& tree) {
             // tabs[1] went, the split above kept one child and collapsed into tabs[2].
             const Linear& root = *tree.tiles.tiles.at(9).get_if<Container>()->get_if<Linear>();
             EXPECT_EQ(root.children, (std::vector<TileId>{6, 8}));
             // Tile 6 inherits the share that 7 had in the root, 0.75, so the border above the
             // lower tabs does not move.
             EXPECT_FLOAT_EQ(root.shares.at(6), 0.75f);
             EXPECT_FALSE(tree.tiles.tiles.contains(5));
             EXPECT_FALSE(tree.tiles.tiles.contains(7));
         }},
        {"a pane stays inside its single-tab container",
         [] { return make_dock_tree_fixture(); },
         [](const Tree& tree) { EXPECT_EQ(tree, make_dock_tree_fixture()); }},
        {"a tab container holding one container collapses into it",
         [] {
             Tree tree = make_dock_tree_fixture();
             // The new outer container holds just the old root 9, which is itself a container, so
             // the extra level is dropped and 9 becomes the root again.
             const TileId outer = dock::insert_tab_tile(tree.tiles, {*tree.root});
             tree.root = outer;
             return tree;
         },
         [](const Tree& tree) { EXPECT_EQ(tree.root, TileId{9}); }},
        {"a pane held directly by a split is wrapped in tabs",
         [] {
             Tree tree = make_dock_tree_fixture();
             (void)dock::replace_child_tile(tree, 7, 5, 1);
             // Tile 5 still lists pane 1, which now hangs directly below the split. Leaving 5 in
             // the map would give the pane two places.
             tree.tiles.tiles.erase(5);
             return tree;
         },
         [](const Tree& tree) {
             const Linear& split = *tree.tiles.tiles.at(7).get_if<Container>()->get_if<Linear>();
             // The wrapper's id is new and not fixed, so it is looked up by its position: it must
             // take the pane's old place as first child.
             const TileId wrapper = split.children.front();
             EXPECT_NE(wrapper, TileId{1});
             EXPECT_EQ(tree.tiles.tiles.at(wrapper).get_if<Container>()->get_if<Tabs>()->children,
                       (std::vector<TileId>{1}));
         }},
        {"a pane as root is wrapped in tabs",
         [] {
             Tree tree;
             tree.root = dock::insert_pane(tree.tiles, level_pane());
             return tree;
         },
         [](const Tree& tree) {
             ASSERT_TRUE(tree.root);
             // The tree had nothing but a pane, so a tab container must have been created and made
             // the root.
             EXPECT_TRUE(dock::is_tab_container(tree.tiles, *tree.root));
         }},
        {"nested splits of one direction stay apart",
         [] {
             Tree tree = make_dock_tree_fixture();
             // The new vertical split takes over 8 and a fresh tab container, and is then put in
             // 8's place in the root, which is vertical as well. Until that replacement 8 is
             // listed in both.
             const TileId inner = dock::insert_split_tile(tree.tiles, LinearDir::Vertical, 8,
                                                          dock::insert_tab_tile(tree.tiles, {dock::insert_pane(
                                                                                                tree.tiles, level_pane())}),
                                                          0.5f);
             (void)dock::replace_child_tile(tree, 9, 8, inner);
             return tree;
         },
         [](const Tree& tree) {
             const Linear& root = *tree.tiles.tiles.at(9).get_if<Container>()->get_if<Linear>();
             // Merging the two vertical splits would give the root three children: 7, 8 and the
             // new tabs. Two means that the inner split was kept.
             EXPECT_EQ(root.children.size(), 2u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree = c.build();
        dock::simplify(tree, kDockTestOptions);
        c.check(tree);
    }
}

TEST(DockTree, CheckRefusesMissingTilesSelfContainmentAndSecondPlaces) {
    struct Case {
        const char* name;
        // Changes one thing in a fresh fixture, so a refusal can be traced to that change.
        std::function<void(Tree&)> spoil;
        bool valid;
    };
    const std::vector<Case> cases{
        {"the fixture", [](Tree&) {}, true},
        {"root missing", [](Tree& t) { t.root = 77; }, false},
        {"child missing", [](Tree& t) { t.tiles.tiles.at(8).get_if<Container>()->get_if<Tabs>()->children.push_back(77); },
         false},
        {"active tab missing", [](Tree& t) { t.tiles.tiles.at(8).get_if<Container>()->get_if<Tabs>()->active = 77; },
         false},
        {"holds itself", [](Tree& t) { t.tiles.tiles.at(8).get_if<Container>()->get_if<Tabs>()->children.push_back(8); },
         false},
        {"root below a tile", [](Tree& t) { t.tiles.tiles.at(8).get_if<Container>()->get_if<Tabs>()->children.push_back(9); },
         false},
        {"a ring outside the root",
         [](Tree& t) {
             // The containers a and b end up holding each other, and neither hangs below the root.
             // A check that only walked down from the root would miss them.
             const TileId a = dock::insert_tab_tile(t.tiles, {});
             const TileId b = dock::insert_tab_tile(t.tiles, {a});
             t.tiles.tiles.at(a).get_if<Container>()->get_if<Tabs>()->children.push_back(b);
         },
         false},
        {"a tile in two places",
         [](Tree& t) { t.tiles.tiles.at(8).get_if<Container>()->get_if<Tabs>()->children.push_back(1); }, false},
        {"no root at all", [](Tree& t) { t.root.reset(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree = make_dock_tree_fixture();
        c.spoil(tree);
        // A tree without a root passes, so code that runs after a successful check must still be
        // ready for an empty root.
        EXPECT_EQ(dock::check_tree(tree).has_value(), c.valid);
    }
}

TEST(DockTree, CheckRefusesATreeNestedBeyondReason) {
    Tree tree;
    TileId inner = dock::insert_tab_tile(tree.tiles, {dock::insert_pane(tree.tiles, level_pane())});
    // Each split holds the one before it twice, so a walk that followed both children to the
    // bottom would make about 2 to the power of 200 visits. The check has to give up early for
    // this test to end at all.
    for (int i = 0; i < 200; ++i) inner = dock::insert_split_tile(tree.tiles, LinearDir::Vertical, inner, inner, 0.5f);
    tree.root = inner;
    EXPECT_FALSE(dock::check_tree(tree).has_value());  // also a tile in two places; the walk stays bounded
    Tree deep;
    TileId at = dock::insert_tab_tile(deep.tiles, {dock::insert_pane(deep.tiles, level_pane())});
    // Here each tile has exactly one place, so the depth of some 200 containers is the sole reason
    // to refuse. The test does not pin down where the limit lies.
    for (int i = 0; i < 200; ++i) at = dock::insert_tab_tile(deep.tiles, {at});
    deep.root = at;
    EXPECT_FALSE(dock::check_tree(deep).has_value());
}

TEST(DockTree, RemoveDetachMakeActiveAndDropUnreachable) {
    Tree tree = make_dock_tree_fixture();
    ASSERT_TRUE(dock::make_active(tree, 4));
    EXPECT_EQ(tree.tiles.tiles.at(8).get_if<Container>()->get_if<Tabs>()->active, TileId{4});
    // Removes 7 with the subtree below it and also takes it out of the root's child list.
    dock::remove_recursively(tree, 7);
    for (const TileId gone : {7, 5, 6, 1, 2}) EXPECT_FALSE(tree.tiles.tiles.contains(gone)) << gone;
    // The root stays a split with a single child: removing tiles does not simplify the tree.
    EXPECT_EQ(tree.tiles.tiles.at(9).get_if<Container>()->get_if<Linear>()->children, (std::vector<TileId>{8}));
    const TileId stray = dock::insert_pane(tree.tiles, level_pane());
    tree.tiles.invisible.insert(stray);
    // The stray pane has no parent, so there is no tab container in which it could become active.
    EXPECT_FALSE(dock::make_active(tree, stray));
    dock::drop_unreachable_tiles(tree);
    EXPECT_FALSE(tree.tiles.tiles.contains(stray));
    // The invisible set must be cleared of dropped ids as well, or it would keep naming tiles that
    // no longer exist.
    EXPECT_TRUE(tree.tiles.invisible.empty());
}

// --- Stored form ----------------------------------------------------------------------

constexpr std::string_view kDockStoredFixture =
    R"({"id":7,"root":5,"tiles":{"next_tile_id":6,"tiles":{)"
    R"("1":{"Pane":{"PathNetwork":"6f1c2a52-8d1e-4b61-9a4e-0a6f9b3f2c11"}},)"
    R"("2":{"Pane":"MessageSchedule"},)"
    R"("3":{"Container":{"Tabs":{"children":[1],"active":1}}},)"
    R"("4":{"Container":{"Grid":{"children":[2,null],"layout":{"Columns":2},"col_shares":[1.0,2.5],"row_shares":[1.0]}}},)"
    R"("5":{"Container":{"Linear":{"children":[3,4],"dir":"Vertical","shares":{"shares":{"3":0.58,"4":0.42}}}}})"
    R"(},"invisible":[4]},"height":null,"width":812.5})";

TEST(DockTreeStoredForm, FixtureReadsAndWritesBackUnchanged) {
    auto tree = dock::tree_from_json_text(kDockStoredFixture);
    ASSERT_TRUE(tree) << tree.error().message;
    EXPECT_EQ(tree->id, 7u);
    EXPECT_EQ(tree->root, TileId{5});
    EXPECT_EQ(*dock::pane_of(tree->tiles, 1), level_pane());
    // A null size in the text is read as infinity.
    EXPECT_TRUE(std::isinf(tree->height));
    EXPECT_FLOAT_EQ(tree->width, 812.5f);
    const Grid& grid = *tree->tiles.tiles.at(4).get_if<Container>()->get_if<Grid>();
    EXPECT_EQ(grid.columns, std::uint64_t{2});
    EXPECT_EQ(grid.col_shares, (std::vector<float>{1.0f, 2.5f}));
    const Linear& linear = *tree->tiles.tiles.at(5).get_if<Container>()->get_if<Linear>();
    EXPECT_EQ(linear.dir, LinearDir::Vertical);
    EXPECT_FLOAT_EQ(linear.shares.at(3), 0.58f);
    EXPECT_EQ(tree->tiles.invisible, (std::set<TileId>{4}));
    auto text = dock::tree_to_json_text(*tree);
    ASSERT_TRUE(text) << text.error().message;
    // The text must match byte for byte, which fixes the order of fields and tiles as well as the
    // number format. The share 0.58 is held as a float; written out as a widened double it would
    // appear as 0.57999998 and more digits.
    EXPECT_EQ(*text, kDockStoredFixture);
}

// JSON has no notation for infinity or NaN, so null has to stand for all of them.
TEST(DockTreeStoredForm, NonFiniteSizesWriteAsNullAndReadAsInfinite) {
    for (const float size : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()}) {
        Tree tree = make_dock_tree_fixture();
        tree.width = size;
        tree.height = 300.0f;
        auto text = dock::tree_to_json_text(tree);
        ASSERT_TRUE(text);
        EXPECT_NE(text->find(R"("height":300.0,"width":null})"), std::string::npos) << *text;
        auto back = dock::tree_from_json_text(*text);
        ASSERT_TRUE(back);
        // Negative infinity and NaN also come back as positive infinity, so the round trip does
        // not keep which of the three it was.
        EXPECT_TRUE(std::isinf(back->width) && back->width > 0.0f);
        EXPECT_FLOAT_EQ(back->height, 300.0f);
        // Both widths are set to the same finite value before the trees are compared: NaN is not
        // equal even to itself, and negative infinity has come back positive.
        back->width = tree.width = 0.0f;
        EXPECT_EQ(*back, tree);
    }
}

TEST(DockTreeStoredForm, PaneKindsReadInEveryAcceptedShape) {
    // Kinds without data are accepted as a plain string or as an object with null; PathNetwork
    // needs its level id as the value.
    const std::vector<std::pair<std::string, Pane>> accepted{
        {R"("MessageSchedule")", Pane{Pane::MessageSchedule{}}},
        {R"({"DestinationDictionary":null})", Pane{Pane::DestinationDictionary{}}},
        {R"("DestinationPlannerView")", Pane{Pane::DestinationPlannerView{}}},
        {R"({"SignBoq":null})", Pane{Pane::SignBoq{}}},
        {R"("SignEditorVC")", Pane{Pane::SignEditorVC{}}},
        {R"({"PathNetwork":"6f1c2a52-8d1e-4b61-9a4e-0a6f9b3f2c11"})", level_pane()},
    };
    for (const auto& [json, pane] : accepted) {
        SCOPED_TRACE(json);
        // Wraps the pane as tile 1 and root of an otherwise minimal tree, so a failure can only
        // come from the pane's own form.
        const std::string text = R"({"id":1,"root":1,"tiles":{"next_tile_id":2,"tiles":{"1":{"Pane":)" + json +
                                 R"(}},"invisible":[]},"height":null,"width":null})";
        auto tree = dock::tree_from_json_text(text);
        ASSERT_TRUE(tree) << tree.error().message;
        EXPECT_EQ(*dock::pane_of(tree->tiles, 1), pane);
    }
}

TEST(DockTreeStoredForm, RefusesTextsThatAreNotTrees) {
    // Puts the given tiles into a complete outer text, so a case is refused for its tiles or its
    // root and not for a missing field.
    const auto with_tiles = [](std::string tiles, std::string root = "1") {
        return R"({"id":1,"root":)" + root + R"(,"tiles":{"next_tile_id":9,"tiles":{)" + tiles +
               R"(},"invisible":[]},"height":null,"width":null})";
    };
    // In the ring case the root is a sound pane, and tiles 2 and 3 hold each other outside its
    // reach. The case with a missing field lacks next_tile_id.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"bare PathNetwork", with_tiles(R"("1":{"Pane":"PathNetwork"})")},
        {"unknown kind", with_tiles(R"("1":{"Pane":"Planner"})")},
        {"missing child", with_tiles(R"("1":{"Container":{"Tabs":{"children":[2],"active":2}}})")},
        {"holds itself", with_tiles(R"("1":{"Container":{"Tabs":{"children":[1],"active":1}}})")},
        {"ring", with_tiles(R"("1":{"Pane":"SignBoq"},"2":{"Container":{"Tabs":{"children":[3],"active":3}}},)"
                            R"("3":{"Container":{"Tabs":{"children":[2],"active":2}}})")},
        {"missing root", with_tiles(R"("1":{"Pane":"SignBoq"})", "4")},
        {"bad direction", with_tiles(R"("1":{"Container":{"Linear":{"children":[],"dir":"Up","shares":{"shares":{}}}}})")},
        {"missing field", R"({"id":1,"root":null,"tiles":{"tiles":{},"invisible":[]},"height":null,"width":null})"},
        {"not JSON", "{"},
    };
    for (const auto& [name, text] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(dock::tree_from_json_text(text).has_value());
    }
    // For an unknown kind the message must also name the kinds that would be accepted; one of them
    // is looked for here.
    auto unknown = dock::tree_from_json_text(with_tiles(R"("1":{"Pane":"Planner"})"));
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().message.find("`SignEditorVC`"), std::string::npos) << unknown.error().message;
}

TEST(DockTreeStoredForm, NewTilesNeverTakeAStoredId) {
    auto tree = dock::tree_from_json_text(
        R"({"id":1,"root":5,"tiles":{"next_tile_id":2,"tiles":{"5":{"Pane":"SignBoq"}},"invisible":[]},"height":null,"width":null})");
    ASSERT_TRUE(tree);
    // The stored next_tile_id is 2 although tile 5 exists. Counting on from 2 would reach 5 after
    // a few inserts and collide with the stored tile, so the first new id must already lie above
    // it.
    EXPECT_GT(dock::insert_pane(tree->tiles, level_pane()), TileId{5});
}

// --- Layout and drags -----------------------------------------------------------------

TEST(DockLayout, SplitsShareTheRoomLessGapsAndTabBarsTakeTheTop) {
    const Tree tree = make_dock_tree_fixture();
    const DockMetrics metrics;  // 24 bar, 2 gap
    // Of the height 402, the gap takes 2 and the remaining 400 is split 0.75 to 0.25 into 300 and
    // 100, so the lower part starts at 302. The width works the same way: 800 halved gives 400 on
    // either side of the gap.
    const auto layout = dock::layout_tree(tree, Rect{Pos2{0, 0}, Pos2{802, 402}}, metrics);
    EXPECT_EQ(layout.rects.at(7), (Rect{Pos2{0, 0}, Pos2{802, 300}}));
    EXPECT_EQ(layout.rects.at(8), (Rect{Pos2{0, 302}, Pos2{802, 402}}));
    EXPECT_EQ(layout.rects.at(5), (Rect{Pos2{0, 0}, Pos2{400, 300}}));
    EXPECT_EQ(layout.rects.at(6), (Rect{Pos2{402, 0}, Pos2{802, 300}}));
    // The pane starts at 24 because its container's tab bar takes the top of the container's
    // rectangle.
    EXPECT_EQ(layout.rects.at(1), (Rect{Pos2{0, 24}, Pos2{400, 300}}));
    EXPECT_FALSE(layout.rects.contains(4));  // an inactive tab is not laid out
    // The two splits, 7 and 9, have one border each; the three tab containers have one bar each.
    ASSERT_EQ(layout.splitters.size(), 2u);
    EXPECT_EQ(layout.tab_bars.size(), 3u);
}

TEST(DockLayout, ShareOutGivesEachPartItsMinimumBeforeSharingTheRest) {
    // The sizes are what remains after the gaps: one gap of 2 leaves 100 of 102, two gaps leave
    // 200 of 204. An empty list of minimums means that there are none.
    struct Case {
        const char* what;
        float length;
        std::vector<float> shares;
        std::vector<float> minimums;
        std::vector<float> sizes;
    };
    // In the fourth case 150 of 200 goes to the last part, and the other 50 is shared 2 to 1,
    // giving 33.33 and 16.67. In the fifth the first part needs 40 of that 50, so the second gets
    // 10. In the last the minimums add up to 200 with 100 to give, so each is halved.
    const std::vector<Case> cases{
        {"no minimums: by the shares", 102, {0.25f, 0.75f}, {}, {25, 75}},
        {"minimums below the shares change nothing", 102, {0.25f, 0.75f}, {20, 20}, {25, 75}},
        {"a part below its minimum takes it from the other", 102, {0.25f, 0.75f}, {40, 0}, {40, 60}},
        {"the others share the rest by their shares", 204, {0.5f, 0.25f, 0.25f}, {0, 0, 150}, {33.33f, 16.67f, 150}},
        {"the taking stops at the giver's own minimum", 204, {0.5f, 0.25f, 0.25f}, {40, 0, 150}, {40, 10, 150}},
        {"minimums beyond the room: each its minimum's part", 102, {0.5f, 0.5f}, {150, 50}, {75, 25}},
    };
    for (const auto& c : cases) {
        const auto sizes = dock::share_out(c.length, 2.0f, c.shares, c.minimums);
        ASSERT_EQ(sizes.size(), c.sizes.size()) << c.what;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            EXPECT_NEAR(sizes[i], c.sizes[i], 0.01f) << c.what << ", part " << i;
        }
    }
}

TEST(DockLayout, PaneMinimumsReachThroughSplitsAndTabs) {
    // The default arrangement 802 × 402 with the dictionary (3, behind the tabs 8)
    // needing 250 points of height and the schedule (1) 500 of width.
    const Tree tree = make_dock_tree_fixture();
    const DockMetrics metrics;  // 24 bar, 2 gap
    // Minimums are asked for by pane id, without tab bars or gaps; the layout has to add those on
    // the way up through the containers.
    const auto minimum = [](TileId id) {
        if (id == 3) return lib_geometry::Vec2{0.0f, 250.0f};
        if (id == 1) return lib_geometry::Vec2{500.0f, 0.0f};
        return lib_geometry::Vec2{0.0f, 0.0f};
    };
    const auto layout = dock::layout_tree(tree, Rect{Pos2{0, 0}, Pos2{802, 402}}, metrics, minimum);
    // The tabs below get the dictionary's height and their bar; the row above the rest.
    EXPECT_EQ(layout.rects.at(8), (Rect{Pos2{0, 128}, Pos2{802, 402}}));
    // The dictionary's 250 and the bar's 24 make 274 for the lower tabs. Of the 400 left after the
    // gap, 126 remains for the row above, where the shares alone would have given 300.
    EXPECT_EQ(layout.rects.at(7), (Rect{Pos2{0, 0}, Pos2{802, 126}}));
    // The schedule's tabs are as wide as the schedule needs; the sign face takes the rest.
    EXPECT_EQ(layout.rects.at(5), (Rect{Pos2{0, 0}, Pos2{500, 126}}));
    // Of the 800 left after the gap the schedule takes 500, more than its half of 400, and the
    // sign face keeps 300.
    EXPECT_EQ(layout.rects.at(6), (Rect{Pos2{502, 0}, Pos2{802, 126}}));
    // The BoQ, not shown, still holds its tabs to the dictionary's height: switching
    // tabs moves no border.
    const auto without = dock::layout_tree(tree, Rect{Pos2{0, 0}, Pos2{802, 402}}, metrics);
    // The same tree laid out without minimums gives 300 again, so minimums affect a single layout
    // and leave the stored shares alone.
    EXPECT_EQ(without.rects.at(7), (Rect{Pos2{0, 0}, Pos2{802, 300}}));
}

TEST(DockLayout, AutomaticGridColumnsSeekTheIdealAspect) {
    // Two columns and two rows make cells of 400 by 300, exactly the ideal 4 to 3. In the wide
    // area below, four columns in one row reach the same cell.
    EXPECT_EQ(dock::auto_grid_columns(4, Rect{Pos2{0, 0}, Pos2{800, 600}}, 0.0f, 4.0f / 3.0f), 2u);
    EXPECT_EQ(dock::auto_grid_columns(4, Rect{Pos2{0, 0}, Pos2{1600, 300}}, 0.0f, 4.0f / 3.0f), 4u);
    // One column gives cells of 300 by 300; two or three columns would make them far narrower than
    // they are high.
    EXPECT_EQ(dock::auto_grid_columns(3, Rect{Pos2{0, 0}, Pos2{300, 900}}, 0.0f, 4.0f / 3.0f), 1u);
}

TEST(DockLayout, SplitterDragKeepsMinimumSizesAndThePairsShareSum) {
    struct Case {
        std::vector<float> sizes;
        float delta;
        float first_share;
    };
    // The sizes add up to 1000, so moving the border by 100 gives 600 and a share of 0.6. A move
    // of 400 would leave the second part 100, so it stops at 200 and the share at 0.8. A delta
    // that is NaN must leave the shares untouched.
    const std::vector<Case> cases{
        {{500, 500}, 100.0f, 0.6f},     // free move
        {{500, 500}, 400.0f, 0.8f},     // stops at 200 for the second
        {{500, 500}, -450.0f, 0.2f},    // stops at 200 for the first
        {{150, 150}, 40.0f, 0.5f},      // no room for two minimums: the border stays
        {{500, 500}, std::nanf(""), 0.5f},
    };
    for (const Case& c : cases) {
        Linear linear{{1, 2}, LinearDir::Horizontal, {{1, 0.5f}, {2, 0.5f}}};
        // Index 0 is the border between the first and the second child. The new shares are written
        // into linear, and their sum must stay as it was, so that other children of a split would
        // not be resized.
        dock::drag_splitter(linear, c.sizes, 0, c.delta, 200.0f);
        EXPECT_NEAR(linear.shares.at(1), c.first_share, 1e-5f) << c.delta;
        EXPECT_NEAR(linear.shares.at(1) + linear.shares.at(2), 1.0f, 1e-5f);
    }
}

TEST(DockLayout, TabDropsJoinOrSplitAndNeverLandInsideTheDraggedTile) {
    const DockMetrics metrics;
    const Rect area{Pos2{0, 0}, Pos2{802, 402}};
    struct Case {
        const char* name;
        Pos2 pointer;
        TileId dragged;
        // Empty when the pointer offers no valid target for the dragged tile.
        std::optional<DropZone> zone;
    };
    // The lower container begins at 302 and its bar ends at 326, so y 310 hits the bar, 330 the
    // top edge of the pane and 360 its middle. Tile 3 may go to an edge of its own container
    // because tile 4 stays behind there; tile 1 is alone in its container, so nothing would
    // change.
    const std::vector<Case> cases{
        {"onto another tab bar", Pos2{100, 310}, 1, DropZone::Tabs},
        {"middle of another pane", Pos2{400, 360}, 1, DropZone::Tabs},
        {"left edge", Pos2{20, 360}, 1, DropZone::Left},
        {"right edge", Pos2{790, 360}, 1, DropZone::Right},
        {"top edge", Pos2{400, 330}, 1, DropZone::Top},
        {"own single-tab container", Pos2{200, 150}, 1, std::nullopt},
        {"own multi-tab container middle", Pos2{400, 360}, 3, std::nullopt},
        {"own multi-tab container edge", Pos2{20, 360}, 3, DropZone::Left},
        {"into the dragged container itself", Pos2{200, 150}, 7, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Tree tree = make_dock_tree_fixture();
        const auto layout = dock::layout_tree(tree, area, metrics);
        const auto target = dock::drop_target_at(tree, layout, metrics, c.dragged, c.pointer);
        ASSERT_EQ(target.has_value(), c.zone.has_value());
        if (target) {
            EXPECT_EQ(target->zone, *c.zone);
        }
    }
}

TEST(DockLayout, ApplyingADropMovesTheTabAndTheTreeStaysATree) {
    Tree tree = make_dock_tree_fixture();
    // The drop target is found from the layout of the tree before the move, so the layout has to
    // be computed first.
    const auto layout = dock::layout_tree(tree, Rect{Pos2{0, 0}, Pos2{802, 402}}, DockMetrics{});
    // The schedule goes right of the dictionary's tabs.
    const auto target = dock::drop_target_at(tree, layout, DockMetrics{}, 1, Pos2{790, 360});
    ASSERT_TRUE(target);
    dock::apply_drop(tree, 1, *target);
    // The drop can leave the old tab container empty and the split above it with one child;
    // simplify clears both away.
    dock::simplify(tree, kDockTestOptions);
    ASSERT_TRUE(dock::check_tree(tree).has_value());
    // The ids of the new containers are not fixed, so they are found by going up from the moved
    // pane: first its tabs, then the split around them.
    const auto parent = dock::parent_of(tree.tiles, 1);
    ASSERT_TRUE(parent);
    const auto split = dock::parent_of(tree.tiles, *parent);
    ASSERT_TRUE(split);
    const Linear& linear = *tree.tiles.tiles.at(*split).get_if<Container>()->get_if<Linear>();
    EXPECT_EQ(linear.dir, LinearDir::Horizontal);
    // Dropping at the right edge puts the schedule's tabs after 8. In a horizontal split the order
    // of children runs from left to right.
    EXPECT_EQ(linear.children, (std::vector<TileId>{8, *parent}));
    // Its old container is gone, the split above it collapsed into the sign face's tabs.
    EXPECT_FALSE(tree.tiles.tiles.contains(5));
    EXPECT_FALSE(tree.tiles.tiles.contains(7));
}

}  // namespace dock_tree_testing
