// The dock as the project's views: the stored layout in and out, the default layout
// and its warning, level tabs through the seam, the Edit menu's queries, copy as image
// of the shown level's selection (Edit menu and Ctrl+Shift+C) and the delete shortcut's
// rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib_gui/dock/tree_json.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/notice_log.hpp"
#include "lib_ovx/dock_seams.hpp"
#include "lib_ovx/dock_views.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace dock_views_testing {

using lib_gui::dock::Pane;
using lib_ovx::dock_views::DockViews;

class DockViewsFixture : public ::testing::Test {
protected:
    DockViewsFixture() : model_(std::move(small_.model)) {}

    std::unique_ptr<DockViews> make(std::optional<std::string> ui_state) {
        ui_state_ = std::move(ui_state);
        return std::make_unique<DockViews>(lib_project::project::ViewsArgs{dispatcher_, model_, settings_, ui_state_});
    }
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

TEST_F(DockViewsFixture, StoredLayoutsAreRestoredOrRebuilt) {
    const std::string level = small_.ground.uuid().to_string();
    const std::string kept = R"({"id":3,"root":2,"tiles":{"next_tile_id":3,"tiles":{"1":{"Pane":{"PathNetwork":")" +
                             level + R"("}},"2":{"Container":{"Tabs":{"children":[1],"active":1}}}},"invisible":[]},)"
                             R"("height":null,"width":null})";
    struct Case {
        const char* name;
        std::optional<std::string> ui_state;
        bool warned;
        bool restored;
    };
    const std::vector<Case> cases{
        {"no stored layout", std::nullopt, false, false},
        {"a stored tree", kept, false, true},
        {"not JSON", std::string("{"), true, false},
        {"a level pane without its level", std::string(R"({"id":3,"root":1,"tiles":{"next_tile_id":2,"tiles":{"1":{"Pane":"PathNetwork"}},"invisible":[]},"height":null,"width":null})"), true, false},
        {"a tile holding itself", std::string(R"({"id":3,"root":1,"tiles":{"next_tile_id":2,"tiles":{"1":{"Container":{"Tabs":{"children":[1],"active":1}}}},"invisible":[]},"height":null,"width":null})"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& capture = lib_utils::test_help::CaptureLogger::install_for_this_thread();
        auto views = make(c.ui_state);
        EXPECT_EQ(rebuilt_warning(capture.lines()), c.warned);
        EXPECT_EQ(views->tree().id == 3, c.restored);
        // The default layout opens the first level ("L1" lies above "L0"); the stored one its own.
        EXPECT_TRUE(views->has_level_tab(c.restored ? small_.ground : small_.upper));
        EXPECT_TRUE(lib_gui::dock::find_pane(views->tree().tiles, [](const Pane& p) { return p.is<Pane::DestinationDictionary>(); }));
    }
}

TEST_F(DockViewsFixture, LayoutTextRoundTripsAndLevelTabsGoThroughTheSeam) {
    auto views = make(std::nullopt);
    views->open_level_tab(lib_project::project::LevelViewportArgs{small_.ground, model_, settings_, &dispatcher_});
    EXPECT_TRUE(views->has_level_tab(small_.ground));
    auto text = views->layout_text();
    ASSERT_TRUE(text && *text);
    auto again = make(**text);
    EXPECT_EQ(again->tree(), views->tree());
    EXPECT_TRUE(again->has_level_tab(small_.ground));
    const auto released = views->close_level_tab(small_.ground);
    EXPECT_TRUE(released.has_value());
    EXPECT_FALSE(views->has_level_tab(small_.ground));
    EXPECT_FALSE(views->close_level_tab(small_.ground).has_value());
}

TEST_F(DockViewsFixture, EditQueriesFollowTheShownLevel) {
    auto views = make(std::nullopt);
    lib_ovx::project_window::LevelEdits& edits = *views;
    EXPECT_FALSE(edits.active_level_has_selection());
    EXPECT_FALSE(edits.clipboard_has_objects());
    EXPECT_FALSE(edits.active_level_laid_out());  // no frame yet
    EXPECT_EQ(edits.active_level(), small_.upper);   // the first level of the default layout
    const auto shown = views->dock().active_level_viewport(views->tree());
    ASSERT_TRUE(shown);
    shown->write()->selection.signs.insert(lib_model::SignKey::new_v4());
    EXPECT_TRUE(edits.active_level_has_selection());
    views->dock().clipboard().write()->pathpoints.emplace_back();
    EXPECT_TRUE(edits.clipboard_has_objects());
}

TEST_F(DockViewsFixture, CopyAsImageDrawsTheShownLevelsSelectionAtMost4096PixelsWide) {
    // Two points 20 m apart on the level the default layout shows.
    std::vector<lib_model::graph::NodeIndex> points;
    for (const float x : {0.0f, 20.0f}) {
        auto model = model_.write();
        const auto id = model->add_pathpoint_at_level_pos2_id(small_.upper, std::nullopt, {x, 0.0f});
        ASSERT_TRUE(id);
        points.push_back(*model->pathpoint_index_by_id(*id));
    }
    settings_.write()->project.fit_to_screen = false;
    struct ImageCase {
        const char* name;
        bool shortcut;  // Ctrl+Shift+C, else Edit › Copy as image
        float points_per_metre;
        bool capped;
    };
    const ImageCase cases[] = {
        {"Edit menu, the selection at 10 points per metre", false, 10.0f, false},
        {"Ctrl+Shift+C, the selection at 10 points per metre", true, 10.0f, false},
        {"Edit menu, 20 m at 400 points per metre is cut to 4096 pixels", false, 400.0f, true},
    };
    auto clipboard = std::make_shared<lib_utils::clipboard::MemoryClipboard>();
    lib_utils::clipboard::install_clipboard(clipboard);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& notices = test_help::NoticeLog::install();
        auto views = std::make_unique<DockViews>(
            lib_project::project::ViewsArgs{dispatcher_, model_, settings_, std::nullopt},
            lib_ovx::dock_seams::planner_dock_seams(), lib_ovx::dock_seams::planner_edit_seams());
        lib_gui::testing::Headless gui;
        gui.window_frame([&] { views->show(gui.ctx()); });
        const auto shown = views->dock().active_level_viewport(views->tree());
        ASSERT_TRUE(shown);
        {
            auto vp = shown->write();
            vp->needs_initial_fit = false;
            vp->view.scale = {c.points_per_metre, -c.points_per_metre};
            vp->view.pan_offset = {100.0f, 300.0f};
            for (const auto point : points) vp->set_pp_selected(point, true);
        }
        const std::size_t before = clipboard->image_count();
        if (c.shortcut) {
            gui.window_frame([&] {
                lib_gui::keyboard_router::set_active_scope(
                    gui.ctx(), lib_gui::keyboard_router::KeyboardScope{lib_gui::keyboard_router::KeyboardScope::Level{small_.upper}});
            });
            lib_gui::testing::Input keys;
            keys.keys_down = {lib_gui::Key::C};
            keys.modifiers = lib_gui::Modifiers::command_shift();
            gui.window_frame([&] { views->show(gui.ctx()); }, keys);
        } else {
            gui.window_frame([&] { views->copy_active_selection_as_image(gui.ctx()); });
        }
        ASSERT_EQ(clipboard->image_count(), before + 1);
        const auto image = clipboard->image();
        ASSERT_TRUE(image);
        if (c.capped) {
            EXPECT_EQ(image->width, 4096u);
        } else {
            EXPECT_GE(image->width, 200u);  // the points lie 200 points apart
            EXPECT_LT(image->width, 4096u);
        }
        EXPECT_LT(image->height, image->width);
        EXPECT_EQ(image->rgba.size(), std::size_t{image->width} * image->height * 4);
        EXPECT_TRUE(std::any_of(image->rgba.begin(), image->rgba.end(), [](std::uint8_t v) { return v != 0; }))
            << "the points are drawn";
        EXPECT_EQ(notices.notice_ids(), std::vector<std::string>{"notice-image-copied"});
        // Copy as image keeps the selection.
        EXPECT_FALSE(shown->read()->selection.empty());
    }
    lib_utils::clipboard::install_clipboard(nullptr);
}

TEST(DeleteShortcut, ActsOnlyForALevelScopeWithNothingElseHoldingTheKeyboard) {
    using lib_ovx::project_window::DeleteShortcutState;
    const struct {
        DeleteShortcutState state;
        bool acts;
    } cases[] = {
        {{false, false, false, true}, true},
        {{true, false, false, true}, false},   // typing in a text field
        {{false, true, false, true}, false},   // a floating window holds the pointer or keys
        {{false, false, true, true}, false},   // a popup or modal is open
        {{false, false, false, false}, false}, // a table pane has the scope
    };
    for (const auto& c : cases) EXPECT_EQ(lib_ovx::project_window::delete_shortcut_may_act(c.state), c.acts);
}

}  // namespace dock_views_testing
