// The project's dock: the stored layout in and out, the default layout and its
// warning, level tabs, the level plan the Edit commands act on, copy as image of its
// selection, and the Delete shortcut in the planner's frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app_harness.hpp"
#include "level_viewport_probe.hpp"
#include "lib_gui/dock/level_edits.hpp"
#include "lib_gui/dock/tree_json.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_windows.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/notice_log.hpp"
#include "lib_ovx/dock_views.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace dock_views_testing {

using lib_gui::dock::Pane;
using lib_ovx::dock_views::DockViews;

class DockViewsFixture : public ::testing::Test {
protected:
    // Moves the model out of small_, which works because small_ is declared before model_. After
    // that small_ serves only for its level keys; the model itself is reached through model_.
    DockViewsFixture() : model_(std::move(small_.model)) {}

    std::unique_ptr<DockViews> make(std::optional<std::string> ui_state) {
        ui_state_ = std::move(ui_state);
        return std::make_unique<DockViews>(lib_project::project::ViewsArgs{dispatcher_, model_, settings_, ui_state_});
    }
    // True for exactly one such line. No warning and a repeated warning both give false, and a
    // single changed character in the text does too.
    static bool rebuilt_warning(const std::vector<std::string>& lines) {
        return std::count(lines.begin(), lines.end(),
                          "WARN|lib_project::project|The view tree was rebuilt.\nTo clear this warning, save the project.") == 1;
    }

    model_fixture::SmallModel small_;
    lib_model::messenger::MsgDispatcher dispatcher_;
    lib_model::commands::ModelHandle model_;
    lib_utils::Shared<lib_settings::settings::Settings> settings_;
    std::optional<std::string> ui_state_;
};

// Tells a restored layout from a rebuilt one by three signs: the logged warning, the tree's id and
// the level that is open.
TEST_F(DockViewsFixture, StoredLayoutsAreRestoredOrRebuilt) {
    const std::string level = small_.ground.uuid().to_string();
    // A tab container (tile 2, the root) with one level pane (tile 1) showing the lower level. The
    // level and the id 3 are chosen to differ from the default layout, so that a restored tree can
    // be recognised.
    const std::string kept = R"({"id":3,"root":2,"tiles":{"next_tile_id":3,"tiles":{"1":{"Pane":{"PathNetwork":")" +
                             level + R"("}},"2":{"Container":{"Tabs":{"children":[1],"active":1}}}},"invisible":[]},)"
                             R"("height":null,"width":null})";
    struct Case {
        const char* name;
        std::optional<std::string> ui_state;
        bool warned;
        bool restored;
    };
    // A missing layout is no fault and gives no warning; the three unusable ones do. In the last,
    // tile 1 is both the root and its own child, so following the children would not end.
    const std::vector<Case> cases{
        {"no stored layout", std::nullopt, false, false},
        {"a stored tree", kept, false, true},
        {"not JSON", std::string("{"), true, false},
        {"a level pane without its level", std::string(R"({"id":3,"root":1,"tiles":{"next_tile_id":2,"tiles":{"1":{"Pane":"PathNetwork"}},"invisible":[]},"height":null,"width":null})"), true, false},
        {"a tile holding itself", std::string(R"({"id":3,"root":1,"tiles":{"next_tile_id":2,"tiles":{"1":{"Container":{"Tabs":{"children":[1],"active":1}}}},"invisible":[]},"height":null,"width":null})"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Installed before make(), because the warning is written while the views are being built.
        auto& capture = lib_utils::test_help::CaptureLogger::install_for_this_thread();
        auto views = make(c.ui_state);
        EXPECT_EQ(rebuilt_warning(capture.lines()), c.warned);
        // This works as a mark only as long as the default layout has an id other than 3.
        EXPECT_EQ(views->tree().id == 3, c.restored);
        // The default layout opens the first level ("L1" lies above "L0"); the stored one its own.
        EXPECT_TRUE(views->has_level_tab(c.restored ? small_.ground : small_.upper));
        // Expected in the restored case as well, although the stored tree holds only a level pane:
        // a restored layout gets this pane added.
        EXPECT_TRUE(lib_gui::dock::find_pane(views->tree().tiles, [](const Pane& p) { return p.is<Pane::DestinationDictionary>(); }));
    }
}

TEST_F(DockViewsFixture, LayoutTextRoundTripsAndLevelTabsGoThroughTheSeam) {
    auto views = make(std::nullopt);
    views->open_level_tab(lib_project::project::LevelViewportArgs{small_.ground, model_, settings_, &dispatcher_});
    EXPECT_TRUE(views->has_level_tab(small_.ground));
    auto text = views->layout_text();
    // Two layers are checked before **text: whether writing the layout succeeded, and whether
    // there is a text at all.
    ASSERT_TRUE(text && *text);
    auto again = make(**text);
    // Whole trees are compared, so the tab opened above has to come back in the same place and not
    // merely exist.
    EXPECT_EQ(again->tree(), views->tree());
    EXPECT_TRUE(again->has_level_tab(small_.ground));
    // The first close hands back what the tab held; closing the same level again finds nothing and
    // returns empty.
    const auto released = views->close_level_tab(small_.ground);
    EXPECT_TRUE(released.has_value());
    EXPECT_FALSE(views->has_level_tab(small_.ground));
    EXPECT_FALSE(views->close_level_tab(small_.ground).has_value());
}

TEST_F(DockViewsFixture, TheEditTargetIsTheKeyboardsShownPlanElseTheFirstShown) {
    auto views = make(std::nullopt);
    lib_gui::testing::Headless gui;
    EXPECT_EQ(views->active_level(), small_.upper);  // the first level of the default layout
    auto target = views->edit_target(gui.ctx());
    // There is a target before anything was drawn, but it cannot be pasted into until a frame has
    // laid out its plan. Callers have to ask both questions.
    ASSERT_TRUE(target);
    EXPECT_EQ(target->level, small_.upper);
    EXPECT_FALSE(lib_gui::dock::can_paste_into(*target)) << "not laid out before the first frame";
    gui.window_frame([&] { views->show(gui.ctx()); });
    target = views->edit_target(gui.ctx());
    ASSERT_TRUE(target);
    EXPECT_TRUE(lib_gui::dock::can_paste_into(*target));
    EXPECT_FALSE(lib_gui::dock::has_selection(*target));
    EXPECT_FALSE(views->clipboard_has_objects());
    // The key belongs to no sign in the model, so has_selection() is shown to go by the viewport's
    // selection alone.
    target->viewport->select_sign(lib_model::SignKey::new_v4());
    EXPECT_TRUE(lib_gui::dock::has_selection(*target));
    // Even an empty point makes the clipboard count as filled; only the number of objects matters.
    views->dock().clipboard()->pathpoints.emplace_back();
    EXPECT_TRUE(views->clipboard_has_objects());

    // A second level beside the first: the keyboard's level when its plan is shown.
    views->open_level_tab(lib_project::project::LevelViewportArgs{small_.ground, model_, settings_, &dispatcher_});
    // A frame is needed before asking again, since which panes are shown is decided by drawing
    // them. The newly opened tab is in front and hides the first level.
    gui.window_frame([&] { views->show(gui.ctx()); });
    const auto shown = views->shown_level_panes();
    ASSERT_EQ(shown.size(), 1u) << "the two levels share a tab container";
    EXPECT_EQ(shown[0].level, small_.ground);
    const auto scope = [&](const lib_model::LevelKey& level) {
        // Sets the scope directly, as a press into that level's plan would.
        lib_gui::views::set_active_scope(gui.ctx(), lib_gui::views::KeyboardScope{lib_gui::views::KeyboardScope::Level{level}});
    };
    scope(small_.upper);  // its tab is hidden: the shown plan is the target
    EXPECT_EQ(views->edit_target(gui.ctx())->level, small_.ground);
    scope(small_.ground);
    EXPECT_EQ(views->edit_target(gui.ctx())->level, small_.ground);
}

TEST_F(DockViewsFixture, CopyAsImageDrawsTheShownLevelsSelectionAtMost4096PixelsWide) {
    // Two points 20 m apart on the level the default layout shows.
    std::vector<lib_model::graph::NodeIndex> points;
    for (const float x : {0.0f, 20.0f}) {
        // The write lock lasts for one pass of the loop and is released before the views read the
        // model.
        auto model = model_.write();
        const auto id = model->add_pathpoint_at_level_pos2_id(small_.upper, std::nullopt, {x, 0.0f});
        ASSERT_TRUE(id);
        points.push_back(*model->pathpoint_index_by_id(*id));
    }
    // Together with the initial fit switched off below, this keeps the scale the test sets; a fit
    // would replace it in the next frame.
    settings_.write()->project.fit_to_screen = false;
    struct ImageCase {
        const char* name;
        float points_per_metre;
        bool capped;
    };
    // The expected widths follow from the 20 m distance: at 10 points per metre it is 200 points,
    // well under the limit, and at 400 it is 8000, which has to be cut to 4096.
    const ImageCase cases[] = {
        {"the selection at 10 points per metre", 10.0f, false},
        {"20 m at 400 points per metre is cut to 4096 pixels", 400.0f, true},
    };
    auto clipboard = std::make_shared<lib_utils::clipboard::MemoryClipboard>();
    lib_utils::clipboard::install_clipboard(clipboard);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so that the list checked at the end holds this case's notices
        // alone.
        auto& notices = test_help::NoticeLog::install();
        auto views = std::make_unique<DockViews>(lib_project::project::ViewsArgs{dispatcher_, model_, settings_, std::nullopt});
        lib_gui::testing::Headless gui;
        // The viewport has to be shown once before its view and selection are set.
        gui.window_frame([&] { views->show(gui.ctx()); });
        const auto panes = views->shown_level_panes();
        ASSERT_FALSE(panes.empty());
        lib_gui::plan::viewport::LevelViewport* const shown = panes.front().viewport;
        ASSERT_TRUE(shown);
        {
            lib_gui::plan::viewport::LevelViewport* vp = shown;
            set_needs_initial_fit(*vp, false);
            set_view(*vp, lib_gui::plan::viewport::ViewTransform{{c.points_per_metre, -c.points_per_metre},
                                                                  {100.0f, 300.0f}});
            for (const auto point : points) vp->set_pp_selected(point, true);
        }
        // Both cases share the clipboard, so the count goes on from the case before.
        const std::size_t before = clipboard->image_count();
        // The copy runs inside a frame, as it does in the planner. The assertion in the lambda
        // leaves only the lambda; the image count checked afterwards stops the test if nothing was
        // copied.
        gui.window_frame([&] {
            const auto target = views->edit_target(gui.ctx());
            ASSERT_TRUE(target);
            lib_gui::dock::copy_as_image(gui.ctx(), *target);
        });
        ASSERT_EQ(clipboard->image_count(), before + 1);
        const auto image = clipboard->image();
        ASSERT_TRUE(image);
        if (c.capped) {
            EXPECT_EQ(image->width, 4096u);
        } else {
            EXPECT_GE(image->width, 200u);  // the points lie 200 points apart
            EXPECT_LT(image->width, 4096u);
        }
        // Both points lie at the same height, so the picture of the selection is wider than it is
        // high.
        EXPECT_LT(image->height, image->width);
        // Four bytes for each pixel, with no padding between the rows.
        EXPECT_EQ(image->rgba.size(), std::size_t{image->width} * image->height * 4);
        EXPECT_TRUE(std::any_of(image->rgba.begin(), image->rgba.end(), [](std::uint8_t v) { return v != 0; }))
            << "the points are drawn";
        EXPECT_EQ(notices.notice_ids(), std::vector<std::string>{"notice-image-copied"});
        // Copy as image keeps the selection.
        EXPECT_FALSE(shown->selection().empty());
    }
    lib_utils::clipboard::install_clipboard(nullptr);
}

// A project on the planner's dock whose shown level ("L1") holds a decision point with
// a sign and a second point, run frame by frame by the planner's frame.
struct DeleteScene {
    // The fields are set in declaration order, and that order is needed: the points, the sign and
    // corner_id are taken from small before its model is moved into the project, and h has to
    // exist before the project is installed in it.
    model_fixture::SmallModel small;
    lib_model::graph::NodeIndex corner = small.point({4, 4}, lib_model::path::PathPointKind::PathPoint, &small.upper);
    lib_model::graph::NodeIndex decision = small.point({12, 8}, lib_model::path::PathPointKind::DecisionPoint, &small.upper);
    lib_model::SignKey sign = small.sign(decision, small.single);
    lib_model::PathPointId corner_id = small.id_of(corner);
    lib_model::LevelKey level = small.upper;
    app_harness::Harness h;
    lib_project::project::Project* project = install(h, app_harness::windowed_project(std::move(small.model)));
    lib_ovx::project_window::ProjectWindow* window = h.project_window();
    // Null when the project has no window; the test checks both pointers before it uses them.
    DockViews* views = window ? &window->dock() : nullptr;
    lib_model::messenger::Messenger inbox = project->dispatcher().add_sender();
    lib_model::messenger::Messenger probe = project->dispatcher().add_sender();
    lib_utils::Receiver<int> passes = lib_utils::channel<int>().second;

    static lib_project::project::Project* install(app_harness::Harness& h, lib_ovx::app::OpenProject open) {
        // The plain pointer is taken before the owning handle moves into the application's list,
        // which keeps the project alive from then on.
        auto* installed = open.get();
        h.app->projects.push_back(std::move(open));
        return installed;
    }

    DeleteScene() {
        auto [tx, rx] = lib_utils::channel<int>();
        passes = std::move(rx);
        // Each repaint request puts a value on the channel, which is what settle() sleeps on.
        project->set_repaint_request([tx = std::move(tx)] { (void)tx.send(1); });
    }

    // Waits until the bus has relayed everything sent so far (the probe's own message
    // comes back last), so that the next frame's project handles it.
    void settle() {
        probe.notify_dispatcher(lib_model::messenger::Msg{lib_model::messenger::Msg::SignMsgTextSourceUpdated{}});
        for (;;) {
            while (auto envelope = inbox.try_recv_with_sender()) {
                if (envelope->sender == probe.id()) return;
            }
            // A value left over from an earlier request only causes one more look into the inbox,
            // so old values do no harm. Each wait ends after 20 seconds with a failed assertion.
            ASSERT_TRUE(passes.recv_timeout(std::chrono::seconds(20))) << "the bus did not relay";
        }
    }
    void frame(const lib_gui::testing::Input& input = {}) { h.frame(input); }
    // The lookup is not checked, so the level has to be open in the dock.
    lib_gui::plan::viewport::LevelViewport& viewport() { return *views->dock().level_viewport_for_level_key(level); }
    // Looks the point up by its id and not by its index, because the id still names the same point
    // after the graph has changed.
    bool corner_exists() { return project->model().read()->pathpoint_index_by_id(corner_id).has_value(); }
};

// The last three cases differ only in where the pointer and the keyboard are. An open inspector
// window alone does not hold the key back; the pointer over it or the keyboard in it does.
TEST(DeleteShortcut, DeleteOrBackspaceDeletesThePlansSelectionUnlessAnInspectorWindowHoldsIt) {
    struct Case {
        const char* name;
        lib_gui::Key key;
        bool inspector_open;
        bool pointer_on_inspector;
        bool inspector_scope;  // the last press went into the inspector window
        bool deleted;
    };
    const Case cases[] = {
        {"Delete", lib_gui::Key::Delete, false, false, false, true},
        {"Backspace", lib_gui::Key::Backspace, false, false, false, true},
        {"an inspector window open, the plan holding the keyboard", lib_gui::Key::Delete, true, false, false, true},
        {"the pointer on the inspector window", lib_gui::Key::Delete, true, true, false, false},
        {"the inspector window holding the keyboard", lib_gui::Key::Delete, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteScene scene;
        ASSERT_TRUE(scene.window && scene.views);
        // A place near the edge, used wherever the pointer must not be over the inspector window.
        const ImVec2 away(2.0f, 790.0f);
        scene.frame(lib_gui::testing::Input(away));
        scene.frame(lib_gui::testing::Input(away));
        ImVec2 pointer = away;
        if (c.inspector_open) {
            lib_gui::plan::viewport::LevelViewport* vp = &scene.viewport();
            vp->open_sign_inspector(scene.sign);
            scene.frame(lib_gui::testing::Input(away));
            scene.frame(lib_gui::testing::Input(away));
            const auto shown = lib_gui::testing::shown_windows("##sign_inspector_window_");
            // Exactly one window may match, since the pointer's position is taken from the first.
            ASSERT_EQ(shown.size(), 1u);
            if (c.pointer_on_inspector) pointer = ImVec2(shown[0].rect.center().x, shown[0].rect.center().y);
        }
        // The pointer reaches its place one frame before the key, so the key frame already knows
        // what lies under it.
        scene.frame(lib_gui::testing::Input(pointer));
        // Scope and selection are set after the last preparing frame and right before the key, so
        // no frame in between can change them.
        lib_gui::views::set_active_scope(
            scene.h.ctx(), c.inspector_scope ? lib_gui::views::KeyboardScope{lib_gui::views::KeyboardScope::LevelInspector{scene.level}}
                                               : lib_gui::views::KeyboardScope{lib_gui::views::KeyboardScope::Level{scene.level}});
        scene.viewport().set_pp_selected(scene.corner, true);

        lib_gui::testing::Input key(pointer);
        key.keys_down = {c.key};
        scene.frame(key);
        // The deletion is sent over the bus, so its effect shows only after the relay and one more
        // frame. Checking sooner would let the cases that expect no deletion pass for the wrong
        // reason.
        scene.settle();
        scene.frame(lib_gui::testing::Input(pointer));
        EXPECT_EQ(!scene.corner_exists(), c.deleted);
        // Both ways round matter: a deleted point must leave no selection behind, and a key that
        // was held back must leave the selection as it was.
        EXPECT_EQ(scene.viewport().selection().empty(), c.deleted);
        if (c.deleted) {
            // One press makes a single undo step; two would mean that the key had been handled
            // twice.
            EXPECT_EQ(scene.project->undo_manager().undo_stack().size(), 1u);
        }
    }
}

}  // namespace dock_views_testing
