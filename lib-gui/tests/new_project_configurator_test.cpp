// The new-project configurator over a freshly made project: closing it untouched
// abandons the project at once, a change asks first, tabs switch a frame after the
// click and only when the tab left holds no unsaved input, finishing is refused while
// an editor holds unsaved input.
#include "lib_gui/editors/new_project_configurator.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <memory>
#include <optional>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/testing/wait.hpp"

namespace new_project_configurator_test {

namespace {

namespace npc = lib_gui::editors;
using npc::ConfiguratorOutcome;
using npc::ConfiguratorTab;
using lib_project::project::Project;

// Keeps a headless GUI, a project and the configurator over it together for one test. Members are
// destroyed in reverse order, so the configurator goes before the project whose model, settings
// and dispatcher it was given. The closures from `draw` hold `this`, so the object must stay where
// it is while they are in use.
struct Configurator {
    lib_gui::testing::Headless gui{ImVec2(1280, 900)};
    std::unique_ptr<Project> project;
    std::unique_ptr<npc::NewProjectConfigurator> configurator;
    // The answer of the latest frame drawn; the next frame overwrites it, so a test has to check
    // it before drawing again.
    ConfiguratorOutcome last = ConfiguratorOutcome::KeepOpen;
    // Replaced in each drawn frame by ImGui's real value, which `click_dialog_right_button` needs
    // to find the footer.
    float frame_height = 18.0f;

    explicit Configurator(std::function<void(lib_model::model::Model&)> adjust = {}) {
        auto made = Project::new_with_options({}, lib_i18n::Catalogues::bundled());
        project = std::move(*made);
        // Runs before the configurator is built, so an adjusted model is the one it opens with.
        // What `write()` returns is a temporary that is gone at the end of this statement, before
        // the constructor below gets the model.
        if (adjust) adjust(*project->model().write());
        configurator = std::make_unique<npc::NewProjectConfigurator>(project->model(), project->settings(),
                                                                     project->dispatcher());
    }
    std::function<void()> draw() {
        return [this] {
            frame_height = ImGui::GetFrameHeight();
            last = configurator->show_window(gui.ctx());
        };
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Messages are handled before drawing, so the frame already shows the model changes
            // they bring.
            project->check_and_handle_messages();
            gui.frame(draw());
        }
    }
    // Runs the project until `done` (the bus delivers on its own thread).
    bool run_until(const std::function<bool()>& done) {
        // Each waiting step runs a whole frame, because a delivered message takes effect when the
        // project handles it. Waiting without frames would leave the condition unmet.
        return lib_utils::test_help::wait_until(done, [this] { frames(1); });
    }
    // The footer's confirm button, clicked where it is drawn.
    void click_confirm() {
        // The button is found by its translated text among what was drawn, so a frame must have
        // been drawn before this call. A failed assertion leaves this helper but not the calling
        // test.
        const auto drawn = lib_gui::testing::find_drawn_text(lib_gui::i18n::text(gui.ctx(), "configurator-confirm"));
        ASSERT_TRUE(drawn);
        gui.click(ImVec2(drawn->center().x, drawn->center().y), draw(), false);
    }
    // The right-hand footer button of the topmost dialog.
    void click_dialog_right_button() {
        ImGuiContext& g = *gui.ctx().imgui();
        ASSERT_FALSE(g.OpenPopupStack.empty());
        // A popup has no window until it is first drawn, so callers run a few frames after opening
        // one.
        ImGuiWindow* window = g.OpenPopupStack.back().Window;
        // The point lies 21 in from the right edge, and 15 plus half a button's height up from the
        // bottom. For a window at (400, 300) sized 300 by 150 with a frame height of 18, that is
        // (679, 426).
        gui.click(ImVec2(window->Pos.x + window->Size.x - 21.0f, window->Pos.y + window->Size.y - 15.0f - frame_height / 2),
                  draw(), false);
    }
};

TEST(NewProjectConfigurator, ClosingRightAfterCreationDiscardsWithoutAsking) {
    Configurator c;
    c.frames(3);
    EXPECT_EQ(c.last, ConfiguratorOutcome::KeepOpen);
    EXPECT_FALSE(c.configurator->changed(c.gui.ctx()));
    lib_gui::testing::Input press;
    press.keys_down = {lib_gui::Key::Escape};
    // The same steps as `frames(1)`, written out because that helper takes no input.
    c.project->check_and_handle_messages();
    c.gui.frame(c.draw(), press);
    EXPECT_EQ(c.last, ConfiguratorOutcome::Discard);
    EXPECT_FALSE(c.configurator->discard_confirmation_open());
}

TEST(NewProjectConfigurator, AChangeReachingTheModelAsksBeforeDiscardingAndKeepEditingStays) {
    Configurator c;
    c.frames(2);
    // A copy of the old name, since the command carries both the old and the new one.
    const std::string name = c.project->model().read()->name;
    c.project->handle_model_command(lib_project::project::ModelCmd{lib_project::project::ModelCmd::UpdateName{name, "Wing B"}});
    // The command does not change the model at once, so the test waits until the new name can be
    // read before it presses Escape.
    ASSERT_TRUE(c.run_until([&] { return c.project->model().read()->name == "Wing B"; }));
    EXPECT_TRUE(c.configurator->changed(c.gui.ctx()));
    lib_gui::testing::Input press;
    press.keys_down = {lib_gui::Key::Escape};
    c.gui.frame(c.draw(), press);
    EXPECT_EQ(c.last, ConfiguratorOutcome::KeepOpen);
    EXPECT_TRUE(c.configurator->discard_confirmation_open());
    // Gives the confirmation time to be drawn and reach its final size, as the click below is
    // placed from its window's edges.
    c.frames(4);
    c.click_dialog_right_button();  // Keep editing
    c.frames(1);
    EXPECT_FALSE(c.configurator->discard_confirmation_open());
    EXPECT_EQ(c.last, ConfiguratorOutcome::KeepOpen);
}

// A model the JSON writer refuses (a distance that is no number) counts as changed; the
// program goes on.
TEST(NewProjectConfigurator, AModelThatCannotBeWrittenCountsAsChanged) {
    // NaN is in the model before the configurator exists and nothing is edited later, yet the
    // project must still count as changed.
    Configurator c([](lib_model::model::Model& m) { m.default_distance_step_m = std::nanf(""); });
    c.frames(2);
    EXPECT_TRUE(c.configurator->changed(c.gui.ctx()));
}

TEST(NewProjectConfigurator, ATabSwitchesInALaterFrame) {
    Configurator c;
    c.frames(2);
    c.configurator->request_tab(c.gui.ctx(), ConfiguratorTab::MessageDisplay);
    EXPECT_EQ(c.configurator->current_tab(), ConfiguratorTab::General);
    c.frames(1);
    EXPECT_EQ(c.configurator->current_tab(), ConfiguratorTab::MessageDisplay);
}

TEST(NewProjectConfigurator, ATabWithUnsavedInputIsNotLeftAndTheWarningGoesWithTheInput) {
    Configurator c;
    c.frames(2);
    c.configurator->request_tab(c.gui.ctx(), ConfiguratorTab::SignTypes);
    c.frames(2);
    ASSERT_EQ(c.configurator->current_tab(), ConfiguratorTab::SignTypes);
    c.configurator->sign_type_editor().add();  // the new-sign-type form
    c.frames(1);
    EXPECT_TRUE(c.configurator->sign_types_pending());
    c.configurator->request_tab(c.gui.ctx(), ConfiguratorTab::Levels);
    c.frames(2);
    EXPECT_EQ(c.configurator->current_tab(), ConfiguratorTab::SignTypes);
    EXPECT_TRUE(c.configurator->section_warning());
    // Dropping the form removes the unsaved input. One more frame clears the warning, without
    // another tab request.
    c.configurator->sign_type_editor().cancel_new_signtype();
    c.frames(1);
    EXPECT_FALSE(c.configurator->section_warning());
}

TEST(NewProjectConfigurator, FinishingIsRefusedWhileTheLevelManagerCreates) {
    Configurator c;
    c.frames(2);
    c.configurator->levels_editor().set_mode(lib_gui::editors::levels_editor::LevelsEditorMode::Create, std::nullopt);
    // Draws the footer so that `click_confirm` can find its button.
    c.frames(1);
    c.click_confirm();
    EXPECT_EQ(c.last, ConfiguratorOutcome::KeepOpen);
    // The refusal also brings up the tab that holds the unfinished work.
    EXPECT_EQ(c.configurator->current_tab(), ConfiguratorTab::Levels);
    EXPECT_TRUE(c.configurator->section_warning());

    c.configurator->levels_editor().set_mode(lib_gui::editors::levels_editor::LevelsEditorMode::Edit, std::nullopt);
    c.frames(1);
    c.click_confirm();
    EXPECT_EQ(c.last, ConfiguratorOutcome::Finish);
}

// After an undo of a default-distance change the General tab's block reloads from the
// model, so no later command carries the undone value as its "before".
TEST(NewProjectConfigurator, TheSigningDistanceBlockFollowsAnUndo) {
    Configurator c;
    c.frames(2);
    const float initial = c.project->model().read()->default_signing_distance_m;
    auto& distance = c.configurator->project_editor().signing_distance();
    ASSERT_TRUE(distance.edit_distance(initial + 15.0f));
    // The edit alone stays in the block's draft; this sends it on as a command, whose result the
    // next line waits for.
    c.configurator->project_editor().commit_pending();
    ASSERT_TRUE(c.run_until([&] { return c.project->model().read()->default_signing_distance_m == initial + 15.0f; }));
    c.frames(1);
    // Its own change arriving keeps the run of edits (the Apply line's change).
    EXPECT_TRUE(c.configurator->project_editor().signing_distance().change_pending());
    ASSERT_TRUE(c.project->undo().has_value());
    ASSERT_TRUE(c.run_until([&] { return c.project->model().read()->default_signing_distance_m == initial; }));
    c.frames(1);
    // Draft and committed value must both return to the start. With 20 at first, the edit gives 35
    // and the undo must leave 20 in both; a committed value still at 35 would become the "before"
    // of the next command.
    EXPECT_EQ(c.configurator->project_editor().signing_distance().draft_distance_m, initial);
    EXPECT_EQ(c.configurator->project_editor().signing_distance().committed_distance_m, initial);
    EXPECT_FALSE(c.configurator->project_editor().signing_distance().change_pending());
    // A redo is followed the same way.
    ASSERT_TRUE(c.project->redo().has_value());
    ASSERT_TRUE(c.run_until([&] { return c.project->model().read()->default_signing_distance_m == initial + 15.0f; }));
    c.frames(1);
    EXPECT_EQ(c.configurator->project_editor().signing_distance().draft_distance_m, initial + 15.0f);
}

TEST(NewProjectConfigurator, EveryTabDraws) {
    Configurator c;
    // `General` comes last because the configurator opens on it; this way each request is a real
    // switch.
    for (const ConfiguratorTab tab : {ConfiguratorTab::MessageDisplay, ConfiguratorTab::SignTypes,
                                      ConfiguratorTab::Levels, ConfiguratorTab::General}) {
        c.configurator->request_tab(c.gui.ctx(), tab);
        // The switch happens in a later frame, so several are run to have the new tab itself
        // drawn.
        c.frames(3);
        EXPECT_EQ(c.configurator->current_tab(), tab);
        EXPECT_EQ(c.last, ConfiguratorOutcome::KeepOpen);
    }
    EXPECT_TRUE(c.configurator->general_body_height().has_value());
    // Visiting the tabs must not count as a change, or closing would ask for no reason.
    EXPECT_FALSE(c.configurator->changed(c.gui.ctx()));
}

}  // namespace

}  // namespace new_project_configurator_test
