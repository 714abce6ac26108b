// The menu bar as a user sees it: which File entries are enabled (project open or not,
// a new project configuring), the Messages menu's first entry; the undo and redo state
// with the measurement-unit rule, the level menu's entries and ticks, and the view
// controls leaving an untouched project unmodified; the shortcut texts beside the
// entries. The Edit entries are the command table's (commands_test.cpp).

#include <gtest/gtest.h>

#include <imgui.h>

#include "app_harness.hpp"
#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/context_menu/menu_layout.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/notice_log.hpp"
#include "lib_ovx/level_menu.hpp"
#include "lib_ovx/menu_rules.hpp"
#include "lib_ovx/project_window.hpp"
#include "shown_menus.hpp"

namespace menus_test {

namespace {

using lib_project::project::ModelCmd;
using lib_project::project::Project;

const lib_i18n::UiContext& english() { return lib_gui::i18n::fallback_context(); }

using shown_menus::ShownMenus;

// A new project installed in the planner, past its configuration.
void install_project(app_harness::Harness& h, std::optional<lib_model::model::Model> model = std::nullopt) {
    auto project = model ? app_harness::windowed_project(std::move(*model)) : h.new_project();
    ASSERT_TRUE(project.project);
    project->clear_model_dirty();
    h.app->projects.push_back(std::move(project));
    h.frames(2);
}

TEST(MenuBar, TheFileMenuEnablesWhatTheProjectAllows) {
    using Entries = std::vector<std::pair<std::string, bool>>;
    const Entries without_project{{"New Project...", true},   {"Open Project...", true},
                                  {"Recent Projects", true},  {"Close Project", false},
                                  {"Export project reports ...", false}, {"Preferences...", true},
                                  {"Quit", true}};
    Entries with_project = without_project;
    for (auto& [label, enabled] : with_project) enabled = true;
    struct Case {
        const char* name;
        bool project_open;
        const Entries& entries;
    };
    const Case cases[] = {{"no project", false, without_project}, {"a project open", true, with_project}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_harness::Harness h;
        if (c.project_open) install_project(h);
        ShownMenus bar(h);
        ASSERT_TRUE(bar.open("File"));
        for (const auto& [label, enabled] : c.entries) EXPECT_EQ(bar.entry(label), std::optional(enabled)) << label;
    }
}

TEST(MenuBar, EachEntryShowsEveryKeyOfItsCommand) {
    app_harness::Harness h;
    install_project(h);
    ShownMenus bar(h);
    ASSERT_TRUE(bar.open("Edit"));
    for (const char* keys : {"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+C", "Ctrl+X, Ctrl+Shift+X", "Ctrl+Shift+C",
                             "Ctrl+V, Ctrl+Shift+V", "Delete, Backspace"}) {
        EXPECT_TRUE(lib_gui::testing::find_drawn_text(keys, "##Menu_")) << keys;
    }
    ASSERT_TRUE(bar.open("File"));
    ASSERT_TRUE(bar.entry("Save As..."));
    // Beside Save only: Save As takes the key only while Save is disabled.
    EXPECT_EQ(lib_gui::testing::find_all_drawn_text("Ctrl+S", "##Menu_").size(), 1u);
}

TEST(MenuBar, WhileANewProjectIsConfiguredTheBarIsGreyedAndOpensNoMenu) {
    app_harness::Harness h;
    install_project(h);
    h.app->new_project_session = lib_ovx::app::NewProjectSession{};
    ShownMenus bar(h);
    ASSERT_TRUE(bar.open("File"));
    EXPECT_EQ(bar.title("File"), std::optional(false));
    EXPECT_EQ(bar.entry("Quit"), std::nullopt) << "the menu opened";
}

TEST(MenuBar, TheMessagesMenuOffersGenerateOrRegenerateWhileUpdatingByHand) {
    struct Case {
        const char* name;
        bool messages;
        bool auto_update;
        const char* shown;
        const char* hidden;
        bool enabled;
    };
    const Case cases[] = {
        {"no messages, by hand", false, false, "Generate", "Re-generate", true},
        {"messages, by hand", true, false, "Re-generate", "Generate", true},
        {"no messages, automatically", false, true, "Generate", "Re-generate", false},
        {"messages, automatically", true, true, "Re-generate", "Generate", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_harness::Harness h;
        model_fixture::SmallModel small;
        if (c.messages) {
            lib_model::sign_msg::SignMsgManual manual;
            manual.sfk = lib_model::SignFaceRef{small.sign(small.point({2, 2}), small.single), 0};
            (void)small.model.sign_messages.insert(lib_model::SignMsgKey::new_v4(),
                                                   lib_model::sign_msg::SignMsgType{manual});
        }
        install_project(h, std::move(small.model));
        h.project()->set_auto_update_sign_msgs(c.auto_update);
        ShownMenus bar(h);
        ASSERT_TRUE(bar.open("Messages"));
        EXPECT_EQ(bar.entry(c.shown), std::optional(c.enabled));
        EXPECT_EQ(bar.entry(c.hidden), std::nullopt);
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
    h.app->projects.push_back(std::move(project));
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
    h.app->projects.push_back(std::move(project));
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
    h.app->projects.push_back(std::move(project));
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
    h.app->projects.push_back(std::move(project));
    h.frames(3);
    auto* window = h.project_window();
    ASSERT_TRUE(window);
    const auto panes = window->dock().shown_level_panes();
    ASSERT_FALSE(panes.empty());
    ASSERT_TRUE(panes.front().viewport && panes.front().rect);
    lib_gui::plan::viewport::LevelViewport& viewport = *panes.front().viewport;
    const ContextMenuKind kind{ContextMenuKind::Level{panes.front().rect->center(), {0, 0}}};
    viewport.set_ui_mode(h.ctx(), UiMode{UiMode::ContextMenu{kind}});
    h.frames(2);
    const std::string panel = lib_gui::plan::context_menu::menu_frame_layout(kind, viewport.id()).panel_id_text;
    const auto click = [&](const std::string& name) {
        const auto rect = lib_gui::plan::context_menu::menu_control_rect(h.ctx(), panel, name);
        ASSERT_TRUE(rect) << name;
        const ImVec2 at((rect->min.x + rect->max.x) * 0.5f, (rect->min.y + rect->max.y) * 0.5f);
        h.frame(lib_gui::testing::Input(at));
        h.frame(lib_gui::testing::Input(at, true));
        h.frame(lib_gui::testing::Input(at, false));
        h.frame(lib_gui::testing::Input(at, false));
    };
    // The report dialog is on the screen once its export button is.
    const std::string export_action = lib_gui::i18n::text(h.ctx(), "report-export-action");
    click("context-level-export-plan");
    EXPECT_FALSE(lib_gui::testing::find_drawn_text(export_action));
    click("context-level-export-pdf");
    EXPECT_FALSE(viewport.ui_mode());
    h.frames(2);  // a new modal window is drawn from its second frame on
    EXPECT_TRUE(lib_gui::testing::find_drawn_text(export_action));
}

}  // namespace

}  // namespace menus_test
