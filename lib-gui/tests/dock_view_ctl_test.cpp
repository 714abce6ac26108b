// The dock controller: the default layout, opening, focusing and closing level tabs,
// restoring and repairing stored trees, titles, and headless frames of tab clicks,
// close buttons, tab drags and splitter drags.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lib_gui/dock/dock_view_ctl.hpp"
#include "lib_gui/dock/tree_json.hpp"
#include "lib_gui/reports/report_panes.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_windows.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/channel.hpp"
#include "sign_messages_fixture.hpp"

namespace dock_ctl_testing {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_gui::dock::Container;
using lib_gui::dock::DockViewCtl;
using lib_gui::dock::Linear;
using lib_gui::dock::LinearDir;
using lib_gui::dock::Pane;
using lib_gui::dock::Tabs;
using lib_gui::dock::TileId;
using lib_gui::dock::Tree;
using lib_model::LevelKey;
namespace dock = lib_gui::dock;
namespace schedule = lib_gui::reports::message_schedule;

using LevelFilter = std::optional<std::vector<LevelKey>>;

// The levels the dock's two tables list (none: every level).
LevelFilter schedule_filter(DockViewCtl& ctl) {
    // The filter is read from the table's source, so the tests see what the table was told to list
    // without drawing a frame.
    return ctl.message_schedule().table().source().level_filter();
}
LevelFilter boq_filter(DockViewCtl& ctl) {
    return ctl.sign_boq().table().source().level_filter();
}
// Wraps one level as a filter of one entry, which differs from an empty optional: the first lists
// a single level, the second lists them all.
LevelFilter only(const LevelKey& level) { return std::vector<LevelKey>{level}; }

// Holds what a controller needs without a window: a small model, settings, a message bus and a
// probe that listens on that bus. A hook on the bus puts one token into passes_ after each send,
// so a test can wait for a relay instead of sleeping.
class DockCtlFixture : public ::testing::Test {
protected:
    // The model is moved out of small_, so afterwards small_ serves only for its level keys.
    // Members are built in declaration order: small_ must stay above model_, and dispatcher_ above
    // probe_, because each initializer uses the earlier member.
    DockCtlFixture() : model_(std::move(small_.model)), probe_(dispatcher_.add_sender()) {
        auto [tx, rx] = lib_utils::channel<int>();
        passes_ = std::move(rx);
        // The sender moves into the callback and lives as long as it does. The result of the send
        // is dropped, so a failed send goes unnoticed here.
        dispatcher_.set_post_send([tx = std::move(tx)] { (void)tx.send(1); });
    }

    // The bus is passed by address, so a controller must not outlive the fixture. The tests keep
    // it as a local of the test body, which ends first.
    dock::DockHandles handles() { return dock::DockHandles{model_, settings_, &dispatcher_}; }
    std::unique_ptr<lib_gui::plan::viewport::LevelViewport> viewport(const LevelKey& level) {
        return lib_gui::plan::viewport::LevelViewport::create(level, model_, settings_, dispatcher_);
    }
    // The id must name a Linear container: the pointers from get_if are dereferenced unchecked.
    // The result refers into the tree, so it shows later changes to that container and must not be
    // used once the tile is gone.
    static const Linear& linear_at(const Tree& tree, TileId id) {
        return *tree.tiles.tiles.at(id).get_if<Container>()->get_if<Linear>();
    }
    // Same precondition as linear_at, for a Tabs container.
    static const Tabs& tabs_at(const Tree& tree, TileId id) {
        return *tree.tiles.tiles.at(id).get_if<Container>()->get_if<Tabs>();
    }
    // Finds the tile by comparing pane values, so a level pane is found by its level key. The pane
    // must be in the tree, because the optional is dereferenced without a check.
    static TileId pane_tile(const Tree& tree, const Pane& pane) {
        return *dock::find_pane(tree.tiles, [&](const Pane& p) { return p == pane; });
    }
    static TileId level_tile(const Tree& tree, const LevelKey& level) { return pane_tile(tree, Pane{Pane::PathNetwork{level}}); }
    // Messages the dock's viewports sent, gathered through the bus.
    std::vector<lib_model::messenger::Msg> sent_close_requests() {
        std::vector<lib_model::messenger::Msg> got;
        for (;;) {
            while (auto msg = probe_.try_recv()) {
                if (msg->is<lib_model::messenger::Msg::LevelViewportCloseRequested>()) got.push_back(*msg);
            }
            if (!got.empty()) return got;
            // The 20 seconds start anew for each token. Tokens left from earlier sends only cause
            // an extra turn of the loop. On a timeout the test is marked failed and the list comes
            // back empty.
            if (!passes_.recv_timeout(std::chrono::seconds(20))) {
                ADD_FAILURE() << "the bus did not relay";
                return got;
            }
        }
    }

    model_fixture::SmallModel small_;
    lib_model::messenger::MsgDispatcher dispatcher_;
    lib_model::commands::ModelHandle model_;
    lib_utils::Shared<lib_settings::settings::Settings> settings_;
    lib_model::messenger::Messenger probe_;
    // Starts as the receiving end of a throwaway channel; the constructor replaces it with the end
    // that the bus hook feeds.
    lib_utils::Receiver<int> passes_ = lib_utils::channel<int>().second;
};

// Pins the default tree: a vertical root with the schedule and the sign editor side by side above,
// and the dictionary and BoQ as tabs below. Then it checks that the first level goes to the left
// of all this.
TEST_F(DockCtlFixture, DefaultLayoutAndTheFirstLevelOnTheLeft) {
    auto [ctl, tree] = DockViewCtl::create(handles());
    EXPECT_EQ(tree.id, lib_gui::Id::from_text("ovx_dock").value);
    const Linear& root = linear_at(tree, *tree.root);
    EXPECT_EQ(root.dir, LinearDir::Vertical);
    // Shares are keyed by the child's tile id, not by its position, so the id is taken from
    // children first.
    EXPECT_FLOAT_EQ(root.shares.at(root.children[0]), 0.75f);
    const Linear& upper = linear_at(tree, root.children[0]);
    EXPECT_EQ(upper.dir, LinearDir::Horizontal);
    EXPECT_FLOAT_EQ(upper.shares.at(upper.children[0]), 0.5f);
    EXPECT_EQ(tabs_at(tree, upper.children[0]).children, (std::vector<TileId>{pane_tile(tree, Pane{Pane::MessageSchedule{}})}));
    EXPECT_EQ(tabs_at(tree, upper.children[1]).children, (std::vector<TileId>{pane_tile(tree, Pane{Pane::SignEditorVC{}})}));
    const Tabs& lower = tabs_at(tree, root.children[1]);
    const TileId dictionary = pane_tile(tree, Pane{Pane::DestinationDictionary{}});
    EXPECT_EQ(lower.children, (std::vector<TileId>{dictionary, pane_tile(tree, Pane{Pane::SignBoq{}})}));
    EXPECT_EQ(lower.active, dictionary);
    EXPECT_EQ(schedule_filter(*ctl), std::nullopt);

    // Copied before the call, since opening the level puts a new root in place. Finding this id as
    // the second child afterwards shows that the whole old layout was kept under the new split.
    const TileId old_root = *tree.root;
    ctl->open_level_tab(tree, viewport(small_.ground));
    const Linear& top = linear_at(tree, *tree.root);
    EXPECT_EQ(top.dir, LinearDir::Horizontal);
    EXPECT_EQ(top.children[1], old_root);
    EXPECT_FLOAT_EQ(top.shares.at(top.children[0]), 0.55f);
    EXPECT_EQ(tabs_at(tree, top.children[0]).children, (std::vector<TileId>{level_tile(tree, small_.ground)}));
    EXPECT_EQ(DockViewCtl::active_level_tile(tree)->second, small_.ground);
    // Both tables are narrowed by the opening itself; no frame has run yet.
    EXPECT_EQ(schedule_filter(*ctl), only(small_.ground));
    EXPECT_EQ(boq_filter(*ctl), only(small_.ground));
    EXPECT_TRUE(dock::check_tree(tree).has_value());
}

// Walks two levels through opening, refocusing and closing, and checks after each close that the
// tree, the viewports and the table filter agree.
TEST_F(DockCtlFixture, OpenFocusAndCloseLevelTabs) {
    auto [ctl, tree] = DockViewCtl::create(handles());
    auto owned_first = viewport(small_.ground);
    // The plain pointer is taken before ownership moves to the controller. It serves to tell this
    // viewport from a later one made for the same level.
    const lib_gui::plan::viewport::LevelViewport* first = owned_first.get();
    ctl->open_level_tab(tree, std::move(owned_first));
    ctl->open_level_tab(tree, viewport(small_.upper));
    // The second level joins the first one's tab container and is shown.
    const TileId ground = level_tile(tree, small_.ground);
    const TileId upper = level_tile(tree, small_.upper);
    EXPECT_EQ(dock::parent_of(tree.tiles, ground), dock::parent_of(tree.tiles, upper));
    EXPECT_EQ(DockViewCtl::active_level_tile(tree)->second, small_.upper);
    EXPECT_EQ(ctl->last_active_level, small_.upper);

    // Opening an open level focuses its tab and keeps its viewport.
    ctl->open_level_tab(tree, viewport(small_.ground));
    EXPECT_EQ(DockViewCtl::active_level_tile(tree)->second, small_.ground);
    // The call above passed a newly made viewport for the same level; the pointer shows that the
    // first one stayed in use.
    EXPECT_EQ(ctl->level_viewport_for_level_key(small_.ground), first);

    // Closing gives back the released client id; the last active level follows the shown tab.
    const std::uint64_t id = first->messenger_id();
    EXPECT_EQ(ctl->close_level_tab(tree, small_.ground, nullptr), id);
    EXPECT_FALSE(tree.tiles.tiles.contains(ground));
    EXPECT_EQ(ctl->last_active_level, small_.upper);
    EXPECT_EQ(schedule_filter(*ctl), only(small_.upper));
    // Closing a level that is no longer open is harmless and yields no id.
    EXPECT_EQ(ctl->close_level_tab(tree, small_.ground, nullptr), std::nullopt);
    EXPECT_TRUE(ctl->close_level_tab(tree, small_.upper, nullptr).has_value());
    EXPECT_EQ(ctl->last_active_level, std::nullopt);
    EXPECT_EQ(schedule_filter(*ctl), std::nullopt);  // all levels
    EXPECT_FALSE(ctl->level_viewport_for_level_key(small_.ground));
    EXPECT_FALSE(ctl->level_viewport_for_level_key(small_.upper));
    EXPECT_TRUE(dock::check_tree(tree).has_value());
}

// With level tabs absent from their usual place, the container of the last active level decides
// where a new one goes.
TEST_F(DockCtlFixture, ANewLevelJoinsTheLastClickedLevelsContainer) {
    auto [ctl, tree] = DockViewCtl::create(handles());
    ctl->open_level_tab(tree, viewport(small_.ground));
    // The ground tab is moved into a split of its own, beside the dictionary.
    const TileId ground = level_tile(tree, small_.ground);
    const TileId dictionary_tabs = *dock::parent_of(tree.tiles, pane_tile(tree, Pane{Pane::DestinationDictionary{}}));
    // The zone Tabs makes the ground tab join the dictionary's container as another tab, so that
    // container is where the next level is expected.
    dock::apply_drop(tree, ground, dock::DropTarget{dictionary_tabs, dock::DropZone::Tabs, {}, {}});
    dock::simplify(tree, DockViewCtl::dock_simplification_options());
    // Set by hand because no frame or click has run in this test; the choice of container then
    // rests on this value.
    ctl->last_active_level = small_.ground;
    ctl->open_level_tab(tree, viewport(small_.upper));
    EXPECT_EQ(dock::parent_of(tree.tiles, level_tile(tree, small_.upper)), dictionary_tabs);
}

// Each block feeds a stored tree that lacks something, or holds something no longer kept, through
// the restoring path and checks the repaired tree.
TEST_F(DockCtlFixture, RestoringRepairsStoredTrees) {
    // Builds the stored form around the given tiles. Callers pass as next one more than their
    // highest tile id, for example 4 for tiles 1 to 3, which leaves the number free for a tile
    // added by the repair.
    const auto stored = [&](std::string tiles, TileId root, TileId next) {
        auto tree = dock::tree_from_json_text(R"({"id":5,"root":)" + std::to_string(root) +
                                              R"(,"tiles":{"next_tile_id":)" + std::to_string(next) + R"(,"tiles":{)" +
                                              tiles + R"(},"invisible":[]},"height":null,"width":null})");
        EXPECT_TRUE(tree) << (tree ? "" : tree.error().message);
        // After a failed parse the expectation has already marked the test, and an empty tree
        // stands in so that the optional is not dereferenced.
        return tree ? *tree : Tree{};
    };
    // The uuid comes from the fixture's model, so the stored pane refers to a level the controller
    // can find.
    const std::string level = R"({"PathNetwork":")" + small_.upper.uuid().to_string() + R"("})";
    {
        SCOPED_TRACE("BoQ without dictionary: the dictionary goes just before it");
        auto [ctl, tree] = DockViewCtl::try_from_deserialized_tree(
            stored(R"("1":{"Pane":"MessageSchedule"},"2":{"Pane":"SignBoq"},"3":{"Container":{"Tabs":{"children":[1,2],"active":2}}})",
                   3, 4),
            handles());
        // The children 1, 2 become 1, the new dictionary, 2. The stored active tab 2 stays active
        // although its position moved, since active holds a tile id.
        const Tabs& tabs = tabs_at(tree, 3);
        ASSERT_EQ(tabs.children.size(), 3u);
        EXPECT_EQ(*dock::pane_of(tree.tiles, tabs.children[1]), Pane{Pane::DestinationDictionary{}});
        EXPECT_EQ(tabs.children[2], TileId{2});
        EXPECT_EQ(tabs.active, TileId{2});
        // The id from the stored text is kept, not replaced by the one a default tree gets.
        EXPECT_EQ(tree.id, 5u);
    }
    {
        SCOPED_TRACE("schedule only: the dictionary below it at 0.58");
        auto [ctl, tree] = DockViewCtl::try_from_deserialized_tree(
            stored(R"("1":{"Pane":"MessageSchedule"},"2":{"Container":{"Tabs":{"children":[1],"active":1}}})", 2, 3),
            handles());
        const Linear& root = linear_at(tree, *tree.root);
        EXPECT_EQ(root.dir, LinearDir::Vertical);
        // The stored root, tile 2, becomes the upper child of a new vertical root.
        EXPECT_EQ(root.children[0], TileId{2});
        EXPECT_FLOAT_EQ(root.shares.at(2), 0.58f);
        EXPECT_EQ(*dock::pane_of(tree.tiles, root.children[1]), Pane{Pane::DestinationDictionary{}});
    }
    {
        SCOPED_TRACE("planner dropped, level viewport made, tables filtered");
        auto [ctl, tree] = DockViewCtl::try_from_deserialized_tree(
            stored(R"("1":{"Pane":"DestinationPlannerView"},"2":{"Pane":)" + level +
                       R"(},"3":{"Pane":"DestinationDictionary"},"4":{"Container":{"Tabs":{"children":[1,2,3],"active":1}}})",
                   4, 5),
            handles());
        // The planner was tile 1 and also the active tab. Its removal turns the children 1, 2, 3
        // into 2, 3, and the active tab passes to tile 2, the level.
        EXPECT_FALSE(dock::find_pane(tree.tiles, [](const Pane& p) { return p.is<Pane::DestinationPlannerView>(); }));
        EXPECT_EQ(tabs_at(tree, 4).children, (std::vector<TileId>{2, 3}));
        EXPECT_EQ(tabs_at(tree, 4).active, TileId{2});
        // No level was opened by the test: the viewport was made from the stored pane alone, and
        // the table filter follows that level.
        EXPECT_TRUE(ctl->level_viewport_for_level_key(small_.upper));
        EXPECT_EQ(schedule_filter(*ctl), only(small_.upper));
    }
    {
        SCOPED_TRACE("a level tree without schedule or BoQ: the dictionary below at 0.75");
        auto [ctl, tree] = DockViewCtl::try_from_deserialized_tree(
            stored(R"("1":{"Pane":)" + level + R"(},"2":{"Container":{"Tabs":{"children":[1],"active":1}}})", 2, 3),
            handles());
        const Linear& root = linear_at(tree, *tree.root);
        EXPECT_EQ(root.children[0], TileId{2});
        // The upper part gets 0.75 here, against 0.58 when it holds only the schedule.
        EXPECT_FLOAT_EQ(root.shares.at(2), 0.75f);
    }
    {
        SCOPED_TRACE("only a planner: the dictionary becomes the tree");
        auto [ctl, tree] = DockViewCtl::try_from_deserialized_tree(stored(R"("1":{"Pane":"DestinationPlannerView"})", 1, 2),
                                                                   handles());
        // The root itself was the dropped planner, so the repair has to supply a new one. Asserted
        // because the next line dereferences it.
        ASSERT_TRUE(tree.root);
        EXPECT_EQ(*dock::pane_of(tree.tiles, *tree.root), Pane{Pane::DestinationDictionary{}});
        EXPECT_EQ(boq_filter(*ctl), std::nullopt);  // no level: every level listed
    }
}

TEST_F(DockCtlFixture, TitlesAndClosableTabs) {
    auto [ctl, tree] = DockViewCtl::create(handles());
    ctl->open_level_tab(tree, viewport(small_.ground));
    const TileId level = level_tile(tree, small_.ground);
    EXPECT_NE(ctl->tile_title(tree, level).find("L0"), std::string::npos);
    // The pane is put among the tiles without being hung under any container, and its fresh random
    // key matches no level in the model.
    const TileId orphan = dock::insert_pane(tree.tiles, Pane{Pane::PathNetwork{LevelKey::new_v4()}});
    const struct {
        TileId tile;
        std::string title;
        bool closable;
    } cases[] = {
        {orphan, "Unknown Level", true},
        {pane_tile(tree, Pane{Pane::MessageSchedule{}}), "Message Schedule", false},
        {pane_tile(tree, Pane{Pane::DestinationDictionary{}}), "Destination Dictionary", false},
        {pane_tile(tree, Pane{Pane::SignBoq{}}), "Sign BoQ", false},
        {*tree.root, "Group", false},
        {999, "Missing pane", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(ctl->tile_title(tree, c.tile), c.title);
        // Of these cases only the level pane may be closed, even though its level is unknown. The
        // container and the id 999, which is not in the tree, still get a title and answer false.
        EXPECT_EQ(DockViewCtl::is_tab_closable(tree, c.tile), c.closable);
    }
    EXPECT_NE(ctl->tile_title(tree, pane_tile(tree, Pane{Pane::SignEditorVC{}})).find("Signface"), std::string::npos);
}

// The times are passed in as plain seconds, so the ageing is tested without waiting.
TEST_F(DockCtlFixture, DictionaryPulsesReachEveryViewportAndAgeOut) {
    auto [ctl, tree] = DockViewCtl::create(handles());
    auto owned_ground = viewport(small_.ground);
    const lib_gui::plan::viewport::LevelViewport* ground = owned_ground.get();
    ctl->open_level_tab(tree, std::move(owned_ground));
    const lib_model::PathPointId a = lib_model::PathPointId::new_v4();
    const lib_model::PathPointId b = lib_model::PathPointId::new_v4();
    // With nothing pending, the delivery reports false.
    EXPECT_FALSE(ctl->deliver_dictionary_pulses(1.0));
    ctl->dictionary_editor().pending_target_point_pulses = {a};
    EXPECT_TRUE(ctl->deliver_dictionary_pulses(1.0));
    ctl->dictionary_editor().pending_target_point_pulses = {a};
    // The first pulse is 0.3 s old here. The same point delivered twice counts as two pulses, not
    // one renewed.
    EXPECT_TRUE(ctl->deliver_dictionary_pulses(1.3));  // within 0.45 s: both kept
    EXPECT_EQ(ground->destination_drop().point_pulses().size(), 2u);
    ctl->dictionary_editor().pending_target_point_pulses = {b};
    // At 1.6 the pulse from 1.0 has passed 0.45 s and is dropped, while the one from 1.3 is 0.3 s
    // old and stays. With the new one that makes two again, the newest last.
    EXPECT_TRUE(ctl->deliver_dictionary_pulses(1.6));  // the first one is 0.6 s old
    const auto pulses = ground->destination_drop().point_pulses();
    ASSERT_EQ(pulses.size(), 2u);
    EXPECT_EQ(pulses[1].point, b);
    // A delivery empties the pending list, so the same pulses are not sent again with the next
    // frame.
    EXPECT_TRUE(ctl->dictionary_editor().pending_target_point_pulses.empty());
}

// --- Headless frames --------------------------------------------------------------------

class DockFrameFixture : public DockCtlFixture {
protected:
    // The area matches the headless window's size. Of the 702 points of height, the two rows share
    // 700 and the border between them takes the other 2.
    static constexpr Rect kDockArea{Pos2{0, 0}, Pos2{1202, 702}};

    // One call is one frame with one mouse state, so a click takes two calls, down and then up. A
    // mouse at (-1, -1) lies outside the dock and touches nothing.
    void frame(Tree& tree, DockViewCtl& ctl, ImVec2 mouse, bool down) {
        gui_.window_frame([&] { ctl.show_in(tree, gui_.ctx(), kDockArea); }, lib_gui::testing::Input{mouse, down});
    }
    // The centre of a tab of `tabs_id`, from the last layout (tab `index` along its bar).
    static ImVec2 tab_point(const DockViewCtl& ctl, TileId tabs_id) {
        // Needs a frame to have run, since the bars come from the last layout. The point lies 30
        // to the right of the bar's left end, which falls in the first tab, at half the bar's
        // height.
        for (const auto& [id, bar] : ctl.last_layout.tab_bars) {
            if (id == tabs_id) return ImVec2(bar.min.x + 30.0f, (bar.min.y + bar.max.y) / 2.0f);
        }
        ADD_FAILURE() << "no tab bar " << tabs_id;
        return ImVec2(0, 0);
    }
    // The panes whose contents the last frame drew, in the layout's order.
    static std::vector<TileId> drawn_panes(const DockViewCtl& ctl, const Tree& tree) {
        // Containers are skipped, and a pane counts only if it has a rectangle and something was
        // drawn inside it. A pane that is laid out but still waiting for its turn is therefore
        // left out.
        std::vector<TileId> drawn;
        for (const TileId id : dock::shown_tiles(tree)) {
            const auto rect = ctl.last_layout.rects.find(id);
            if (dock::pane_of(tree.tiles, id) != nullptr && rect != ctl.last_layout.rects.end() &&
                lib_gui::testing::child_area_drew_within(rect->second)) {
                drawn.push_back(id);
            }
        }
        return drawn;
    }

    lib_gui::testing::Headless gui_{ImVec2(1202.0f, 702.0f)};
};

TEST_F(DockFrameFixture, ClickingATabShowsItAndItsCloseButtonOnlyAsksTheProject) {
    auto [ctl, tree] = DockViewCtl::create(handles());
    ctl->open_level_tab(tree, viewport(small_.ground));
    ctl->open_level_tab(tree, viewport(small_.upper));
    // Fills last_layout, which tab_point reads; before any frame there is no bar to find.
    frame(tree, *ctl, ImVec2(-1, -1), false);
    const TileId tabs = *dock::parent_of(tree.tiles, level_tile(tree, small_.ground));
    // The first tab is the ground level's: a click shows it.
    const ImVec2 at = tab_point(*ctl, tabs);
    frame(tree, *ctl, at, true);
    frame(tree, *ctl, at, false);
    EXPECT_EQ(tabs_at(tree, tabs).active, level_tile(tree, small_.ground));
    EXPECT_EQ(ctl->last_active_level, small_.ground);
    EXPECT_EQ(DockViewCtl::active_level_tile(tree)->second, small_.ground);
    // Its close button sits at the right end of the tab: 8 in, 12 wide.
    const std::string title = ctl->tile_title(tree, level_tile(tree, small_.ground));
    float width = 0.0f;
    float s = 0.0f;
    // The text is measured inside a frame, where the font is set up. With a title 60 wide and a
    // frame height of 20, the tab is 18 + 60 + 4 + 20 + 16 = 118 wide.
    gui_.frame([&] {
        s = ImGui::GetFrameHeight();
        width = 18.0f + ImGui::CalcTextSize(title.c_str()).x + 4.0f + s + 16.0f;
    });
    // Takes back the 30 that tab_point added.
    const float bar_left = at.x - 30.0f;
    // From the tab's right end go 8 in and half of the button's 12 further, which gives its
    // centre: 104 from the left for a tab 118 wide.
    const ImVec2 close(bar_left + width - 8.0f - 6.0f, at.y);
    frame(tree, *ctl, close, false);
    frame(tree, *ctl, close, true);
    frame(tree, *ctl, close, false);
    const auto requests = sent_close_requests();
    // Exactly one: the press and the release together must not ask twice.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].get_if<lib_model::messenger::Msg::LevelViewportCloseRequested>()->level, small_.ground);
    EXPECT_TRUE(tree.tiles.tiles.contains(level_tile(tree, small_.ground)));  // the project closes it
}

TEST_F(DockFrameFixture, DraggingATabToAnEdgeSplitsTheTargetContainer) {
    auto [ctl, tree] = DockViewCtl::create(handles());
    ctl->open_level_tab(tree, viewport(small_.ground));
    ctl->open_level_tab(tree, viewport(small_.upper));
    frame(tree, *ctl, ImVec2(-1, -1), false);
    const TileId upper = level_tile(tree, small_.upper);
    const TileId level_tabs = *dock::parent_of(tree.tiles, upper);
    const TileId dictionary_tabs = *dock::parent_of(tree.tiles, pane_tile(tree, Pane{Pane::DestinationDictionary{}}));
    // Copied, because the frames of the drag below lay the dock out again.
    const Rect target = ctl->last_layout.rects.at(dictionary_tabs);
    // Press on the second tab of the level container, drag to the dictionary's right edge, release.
    const ImVec2 start = tab_point(*ctl, level_tabs);
    // The first tab is 38 plus its text plus the frame height wide, and this point is 90 plus the
    // text from the bar's left end. With a frame height of 20 it lies 32 inside the second tab.
    const float second_tab_x = start.x + ImGui::CalcTextSize(ctl->tile_title(tree, level_tile(tree, small_.ground)).c_str()).x + 60.0f;
    const ImVec2 press(second_tab_x, start.y);
    const ImVec2 drop(target.max.x - 10.0f, (target.min.y + target.max.y) / 2.0f + 10.0f);
    frame(tree, *ctl, press, true);
    // The mouse moves in quarters with the button held, so the dock sees a drag with frames on the
    // way. The last step already rests on the drop point before the release.
    for (int step = 1; step <= 4; ++step) {
        const float t = static_cast<float>(step) / 4.0f;
        frame(tree, *ctl, ImVec2(press.x + (drop.x - press.x) * t, press.y + (drop.y - press.y) * t), true);
    }
    frame(tree, *ctl, drop, false);
    frame(tree, *ctl, drop, false);
    const auto parent = dock::parent_of(tree.tiles, upper);
    ASSERT_TRUE(parent);
    // The dropped tab does not go straight into the split: its parent is a new container, and the
    // split holds that one.
    EXPECT_NE(*parent, level_tabs);
    const auto split = dock::parent_of(tree.tiles, *parent);
    ASSERT_TRUE(split);
    const Linear& linear = linear_at(tree, *split);
    EXPECT_EQ(linear.dir, LinearDir::Horizontal);
    // Dropping at the right edge puts the newcomer second; the dictionary's container keeps its id
    // and stands first.
    EXPECT_EQ(linear.children, (std::vector<TileId>{dictionary_tabs, *parent}));
    EXPECT_TRUE(dock::check_tree(tree).has_value());
}

TEST_F(DockFrameFixture, DraggingASplitterMovesTheBorderWithinTheMinimum) {
    auto [ctl, tree] = DockViewCtl::create(handles());
    // The panes say what they need in their first frame; the layout follows in the next.
    frame(tree, *ctl, ImVec2(-1, -1), false);
    frame(tree, *ctl, ImVec2(-1, -1), false);
    const TileId root = *tree.root;  // vertical: 0.75 above, the dictionary's tabs below
    // A reference into the tree, so the shares read from it below are the current ones after each
    // drag.
    const Linear& after = linear_at(tree, root);
    // Looks into last_layout at each call, so it gives the heights of the latest frame.
    const auto height = [&](std::size_t child) { return ctl->last_layout.rects.at(after.children[child]).height(); };
    // 700 points: the lower row gets what the dictionary asks, more than its share.
    const float lower_needs = height(1);
    // The share alone would give 0.25 of 700, which is 175 points; the extra point keeps rounding
    // from passing the check.
    EXPECT_GT(lower_needs, 0.25f * 700.0f + 1.0f);
    EXPECT_NEAR(height(0) + lower_needs, 700.0f, 0.5f);
    // Chosen by container, because the upper row has a border of its own between its two panes.
    const auto splitter = std::find_if(ctl->last_layout.splitters.begin(), ctl->last_layout.splitters.end(),
                                       [&](const dock::Splitter& s) { return s.container == root; });
    ASSERT_NE(splitter, ctl->last_layout.splitters.end());
    const Pos2 mid = splitter->rect.center();
    // Up by 50: the upper row gives 50 points to the lower one.
    const float upper_before = height(0);
    frame(tree, *ctl, ImVec2(mid.x, mid.y), true);
    frame(tree, *ctl, ImVec2(mid.x, mid.y - 50.0f), true);
    frame(tree, *ctl, ImVec2(mid.x, mid.y - 50.0f), false);
    // Divides by the sum, since the two shares need not add up to 1 after a drag.
    const auto upper_share = [&] {
        const float upper = after.shares.at(after.children[0]);
        return upper / (upper + after.shares.at(after.children[1]));
    };
    // For example, an upper row of 500 points would end at 450, a share of about 0.643.
    EXPECT_NEAR(upper_share(), (upper_before - 50.0f) / 700.0f, 0.01f);
    // Far past the minimum: the upper row keeps 200 points.
    const float border = mid.y - 50.0f;
    frame(tree, *ctl, ImVec2(mid.x, border), true);
    frame(tree, *ctl, ImVec2(mid.x, 10.0f), true);
    frame(tree, *ctl, ImVec2(mid.x, 10.0f), false);
    // One more frame with the button up, so that the heights read next come from a layout made
    // after the drag ended.
    frame(tree, *ctl, ImVec2(mid.x, 10.0f), false);
    EXPECT_NEAR(height(0), 200.0f, 1.0f);
    // Pulling the border down past the lower row's need stops at that need.
    const float low_border = ctl->last_layout.rects.at(after.children[0]).max.y + 1.0f;
    frame(tree, *ctl, ImVec2(mid.x, low_border), true);
    frame(tree, *ctl, ImVec2(mid.x, 695.0f), true);
    frame(tree, *ctl, ImVec2(mid.x, 695.0f), false);
    frame(tree, *ctl, ImVec2(mid.x, 695.0f), false);
    // The mouse went to 695, which would leave the lower row almost nothing, yet it keeps the
    // height measured at the start.
    EXPECT_NEAR(height(1), lower_needs, 1.0f);
}

TEST_F(DockFrameFixture, LayoutSurvivesItsStoredForm) {
    auto [ctl, tree] = DockViewCtl::create(handles());
    ctl->open_level_tab(tree, viewport(small_.ground));
    // A frame runs before the tree is written, so the stored form is that of a layout already in
    // use.
    frame(tree, *ctl, ImVec2(-1, -1), false);
    auto text = dock::tree_to_json_text(tree);
    ASSERT_TRUE(text);
    auto read = dock::tree_from_json_text(*text);
    ASSERT_TRUE(read);
    auto [restored, restored_tree] = DockViewCtl::try_from_deserialized_tree(*read, handles());
    // The whole tree is compared: a complete layout must come back with no repair changing it.
    EXPECT_EQ(restored_tree, tree);
    // The text holds only the level's key, so the restored controller had to make this viewport
    // itself.
    EXPECT_TRUE(restored->level_viewport_for_level_key(small_.ground));
}

// A just-opened project's panes take turns at their first frame: no pane's contents
// drawn in the first frame, the plan's alone in the next, at most one pane more a frame
// until every pane shown drew; then the schedule's rows are those a build from the
// model gives.
TEST_F(DockFrameFixture, DockPaneTurns) {
    sign_messages_fixture::SignedModel signed_model;
    const auto sign = signed_model.sign(signed_model.at, signed_model.double_sided);
    signed_model.manual({sign, 0}, signed_model.destination("Reception"), sign_messages_fixture::Direction::Left);
    signed_model.manual({sign, 0}, signed_model.destination("Wards"));
    signed_model.manual({sign, 1}, signed_model.destination("Pharmacy"));
    // Copied out before the model is moved into the handle on the next line, and the controller is
    // made only after that, so it starts with the signed model.
    const LevelKey ground = signed_model.ground;
    *model_.write() = std::move(signed_model.model);

    auto [ctl, tree] = DockViewCtl::create(handles());
    ctl->open_level_tab(tree, viewport(ground));
    // A face for the sign-face pane to show (an empty pane draws nothing).
    probe_.notify_dispatcher(lib_model::messenger::Msg{lib_model::messenger::Msg::SignFaceSelected{lib_model::SignFaceRef{sign, 0}}});
    // Waits for the bus to relay before the first frame, so the face selection does not race with
    // the drawing.
    ASSERT_TRUE(passes_.recv_timeout(std::chrono::seconds(20))) << "the bus did not relay";
    ctl->take_turns_at_first_frames();
    std::vector<std::vector<TileId>> drawn;
    // Runs at least one frame and stops once no pane is waiting. The cap of 20 ends the loop if
    // the turns never finish, and the next check then fails.
    while (drawn.size() < 20 && (drawn.empty() || ctl->panes_taking_turns())) {
        frame(tree, *ctl, ImVec2(-1, -1), false);
        drawn.push_back(drawn_panes(*ctl, tree));
    }
    EXPECT_FALSE(ctl->panes_taking_turns());
    // Four panes are shown and the first frame draws none, so with one more pane a frame at most
    // the counts go 0, 1, 2, 3, 4: five frames or more.
    ASSERT_GE(drawn.size(), 5u);
    EXPECT_TRUE(drawn[0].empty());
    EXPECT_EQ(drawn[1], std::vector<TileId>{level_tile(tree, ground)});
    for (std::size_t i = 1; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(drawn[i].size(), drawn[i - 1].size() + 1);
        // A pane that has drawn once must be drawn in the following frames too; without this check
        // panes could swap places while the count still fits.
        for (const TileId id : drawn[i - 1]) EXPECT_NE(std::find(drawn[i].begin(), drawn[i].end(), id), drawn[i].end());
    }
    // The BoQ is missing because its tab lies behind the dictionary's and is not shown. The order
    // is that of shown_tiles, which the vector comparison depends on.
    const std::vector<TileId> every{level_tile(tree, ground), pane_tile(tree, Pane{Pane::MessageSchedule{}}),
                                    pane_tile(tree, Pane{Pane::SignEditorVC{}}),
                                    pane_tile(tree, Pane{Pane::DestinationDictionary{}})};
    EXPECT_EQ(drawn.back(), every);
    // A further frame after the turns are over must still draw all the panes.
    frame(tree, *ctl, ImVec2(-1, -1), false);
    EXPECT_EQ(drawn_panes(*ctl, tree), every);

    // This local hides the namespace alias of the same name only in plain use; before :: the
    // lookup skips variables, so schedule:: below still means the namespace.
    auto& schedule = ctl->message_schedule().table().source();
    // The rows may not be ready when the frames end, so the test waits for them before comparing.
    schedule.wait_for_rows();
    schedule::BuiltScheduleRows fresh;
    {
        // The read access lasts only for this block and is given up before the comparison.
        const auto model = model_.read();
        fresh = schedule::build_schedule_rows(*model, {only(ground), "", schedule::default_ordering_split()});
    }
    // Asserted, because the loop below uses one index for both lists.
    ASSERT_EQ(schedule.rows().size(), fresh.rows.size());
    // Without this check, two empty lists would pass as equal.
    EXPECT_FALSE(fresh.rows.empty());
    for (std::size_t i = 0; i < fresh.rows.size(); ++i) {
        EXPECT_EQ(schedule.rows()[i].face, fresh.rows[i].face);
        EXPECT_EQ(schedule.rows()[i].sign_id, fresh.rows[i].sign_id);
        EXPECT_EQ(schedule.rows()[i].messages, fresh.rows[i].messages);
    }
}

}  // namespace dock_ctl_testing
