// The dock as the project's views: the stored layout in and out, the default layout
// and its warning, level tabs through the seam, the Edit menu's queries and the delete
// shortcut's rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib_gui/dock/tree_json.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_ovx/dock_views.hpp"
#include "lib_ovx/project_window.hpp"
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
