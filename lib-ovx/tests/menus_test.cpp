// The menu bar's rules: which File entries are enabled (project open or not, a new
// project configuring), the undo and redo state with the measurement-unit rule, the
// Messages menu's first entry, the level menu's entries and ticks, and the view
// controls leaving an untouched project unmodified. The Edit entries are the command
// table's (commands_test.cpp).

#include <gtest/gtest.h>

#include <imgui.h>

#include "app_harness.hpp"
#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/context_menu/menu_layout.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/notice_log.hpp"
#include "lib_ovx/level_menu.hpp"
#include "lib_ovx/menu_rules.hpp"
#include "lib_ovx/project_window.hpp"

namespace menus_test {

namespace {

using lib_ovx::app::FileMenuEnables;
using lib_ovx::app::MenuBarState;
using lib_project::project::ModelCmd;
using lib_project::project::Project;

const lib_i18n::UiContext& english() { return lib_gui::i18n::fallback_context(); }

TEST(MenuRules, FileMenuEnablesFollowTheProjectAndTheConfiguration) {
    struct Case {
        MenuBarState state;
        FileMenuEnables enables;
    };
    const Case cases[] = {
        // No project: New, Open, Recent, Preferences and Quit.
        {{false, false}, {true, true, true, false, false, true, true}},
        {{false, true}, {true, true, true, true, true, true, true}},
        // A new project awaiting its configuration: nothing reacts.
        {{true, true}, {}},
        {{true, false}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_ovx::app::file_menu_enables(c.state), c.enables) << c.state.configuring << c.state.project_open;
    }
}

TEST(MenuRules, GenerateEntryReadsRegenerateOnceMessagesExistAndWaitsWhileUpdatingAutomatically) {
    struct Case {
        bool empty, auto_update;
        std::string_view label;
        bool enabled;
    };
    const Case cases[] = {
        {true, false, "messages-generate", true},
        {false, false, "messages-regenerate", true},
        {true, true, "messages-generate", false},
        {false, true, "messages-regenerate", false},
    };
    for (const Case& c : cases) {
        const auto entry = lib_ovx::app::generate_entry(c.empty, c.auto_update);
        EXPECT_EQ(entry.label.view(), c.label);
        EXPECT_EQ(entry.enabled, c.enabled);
    }
}

lib_ovx::app::OpenProject project_of(lib_model::model::Model model) {
    return app_harness::windowed_project(std::move(model));
}

TEST(MenuRules, HistoryStateWithholdsAStepThatChangesUnitsWhileANumberIsBeingTyped) {
    EXPECT_EQ(lib_ovx::app::history_state(nullptr, false, english()).undo_label, "Undo");
    EXPECT_FALSE(lib_ovx::app::history_state(nullptr, true, english()).undo_available);

    auto project = project_of({});
    auto state = lib_ovx::app::history_state(project.project.get(), false, english());
    EXPECT_EQ(state.undo_label, "Undo");
    EXPECT_FALSE(state.undo_available);

    // A presentation in other units.
    auto imperial = project->model().read()->presentation;
    imperial.walking_distance_unit = lib_model::project_presentation::WalkingDistanceUnit::Feet;
    project->handle_model_command(ModelCmd{ModelCmd::SetProjectPresentation{imperial}});
    ASSERT_EQ(project->undo_manager().undo_stack().size(), 1u);
    struct Case {
        bool numeric_edit;
        bool undo_available;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        state = lib_ovx::app::history_state(project.project.get(), c.numeric_edit, english());
        EXPECT_EQ(state.undo_available, c.undo_available) << c.numeric_edit;
        EXPECT_NE(state.undo_label, "Undo");
        EXPECT_TRUE(state.undo_label.starts_with("Undo")) << state.undo_label;
    }
    // An entry that keeps the units stays available during a numeric edit.
    project->handle_model_command(ModelCmd{ModelCmd::UpdateName{"", "renamed"}});
    EXPECT_TRUE(lib_ovx::app::history_state(project.project.get(), true, english()).undo_available);
}

TEST(LevelMenu, ListsEveryLevelHighestFirstWithItsTabTickAndTogglesTabs) {
    model_fixture::SmallModel small;
    // A third level at the ground's elevation: both are listed.
    const lib_model::LevelKey beside = lib_model::LevelKey::new_v4();
    small.model.levels.insert_with_key(beside, lib_model::level::levels::Level::new_level(
                                                   "B0", "", lib_model::units::LengthUnit::Meter, 0.0f));
    const auto ground = small.ground;
    const auto upper = small.upper;
    auto project = project_of(std::move(small.model));
    auto entries = lib_ovx::app::level_menu_entries(*project, english());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].level, upper);
    EXPECT_NE(entries[0].caption.find("L1"), std::string::npos) << entries[0].caption;
    // The default layout opens the first level's tab.
    EXPECT_TRUE(entries[0].open);
    EXPECT_FALSE(entries[1].open);
    EXPECT_FALSE(entries[2].open);

    lib_ovx::app::set_level_tab_open(*project, ground, true);
    lib_ovx::app::set_level_tab_open(*project, upper, false);
    entries = lib_ovx::app::level_menu_entries(*project, english());
    for (const auto& entry : entries) EXPECT_EQ(entry.open, entry.level == ground) << entry.caption;
    lib_ovx::app::set_level_tab_open(*project, ground, false);
    for (const auto& entry : lib_ovx::app::level_menu_entries(*project, english())) EXPECT_FALSE(entry.open);
}

TEST(MenuBar, FramesWithoutInteractionLeaveTheProjectUnmodified) {
    app_harness::Harness h;
    auto project = h.new_project();
    ASSERT_TRUE(project.project);
    project->clear_model_dirty();
    h.app->projects.write()->push_back(std::move(project));
    h.frames(3);
    EXPECT_FALSE(h.project()->is_modified());
}

// The message display dialog opens over the project window, draws without changing the
// project, keeps its entries when asked to open again, and Escape closes it.
TEST(ProjectDialogs, MessageDisplayOpensDrawsAndClosesOnEscape) {
    app_harness::Harness h;
    auto project = h.new_project();
    ASSERT_TRUE(project.project);
    project->clear_model_dirty();
    h.app->projects.write()->push_back(std::move(project));
    auto* window = h.project_window();
    ASSERT_TRUE(window);
    window->open_message_display_dialog();
    h.frames(3);
    EXPECT_TRUE(window->message_display_open());
    window->open_message_display_dialog();
    h.frames(2);
    EXPECT_TRUE(window->message_display_open());
    EXPECT_FALSE(h.project()->is_modified());
    h.press(lib_gui::Key::Escape);
    h.frames(2);
    EXPECT_FALSE(window->message_display_open());
}

// Project › Destinations opens the dictionary in its floating window and closes it again;
// frames of the open window leave the project unmodified.
TEST(ProjectWindows, TheDestinationDictionaryWindowTogglesAndDraws) {
    app_harness::Harness h;
    auto project = h.new_project();
    ASSERT_TRUE(project.project);
    project->clear_model_dirty();
    h.app->projects.write()->push_back(std::move(project));
    auto* window = h.project_window();
    ASSERT_TRUE(window);
    window->toggle_destination_dictionary_window();
    h.frames(3);
    EXPECT_TRUE(window->destination_dictionary_open());
    EXPECT_FALSE(h.project()->is_modified());
    window->toggle_destination_dictionary_window();
    h.frames(1);
    EXPECT_FALSE(window->destination_dictionary_open());
}

// A level plan's menu asking for its plan export opens the report dialog in that frame:
// the request travels from the menu through the plan's and the dock's frames.
TEST(ProjectDialogs, ALevelPlansExportOpensTheReportDialog) {
    using lib_gui::plan::UiMode;
    using lib_gui::plan::context_menu::ContextMenuKind;
    app_harness::Harness h;
    auto project = h.new_project();
    ASSERT_TRUE(project.project);
    project->clear_model_dirty();
    h.app->projects.write()->push_back(std::move(project));
    h.frames(3);
    auto* window = h.project_window();
    ASSERT_TRUE(window);
    const auto panes = window->dock().shown_level_panes();
    ASSERT_FALSE(panes.empty());
    ASSERT_TRUE(panes.front().viewport && panes.front().rect);
    auto viewport = *panes.front().viewport;
    const ContextMenuKind kind{ContextMenuKind::Level{panes.front().rect->center(), {0, 0}}};
    viewport.write()->set_ui_mode(h.ctx(), UiMode{UiMode::ContextMenu{kind}});
    h.frames(2);
    const std::string panel = lib_gui::plan::context_menu::menu_frame_layout(kind, viewport.read()->id()).panel_id_text;
    const auto click = [&](const std::string& name) {
        const auto rect = lib_gui::plan::context_menu::menu_control_rect(h.ctx(), panel, name);
        ASSERT_TRUE(rect) << name;
        const ImVec2 at((rect->min.x + rect->max.x) * 0.5f, (rect->min.y + rect->max.y) * 0.5f);
        h.frame(lib_gui::testing::Input(at));
        h.frame(lib_gui::testing::Input(at, true));
        h.frame(lib_gui::testing::Input(at, false));
        h.frame(lib_gui::testing::Input(at, false));
    };
    click("context-level-export-plan");
    EXPECT_FALSE(window->report_dialog_open());
    click("context-level-export-pdf");
    EXPECT_FALSE(viewport.read()->ui_mode());
    EXPECT_TRUE(window->report_dialog_open());
}

}  // namespace

}  // namespace menus_test
