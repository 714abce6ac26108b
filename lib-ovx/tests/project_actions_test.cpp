// The gate of project actions and the unsaved-changes decision.

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_ovx/project_action_ui.hpp"

namespace project_actions_test {

namespace {

using app_harness::Harness;
using lib_ovx::app::PendingProjectAction;
using lib_ovx::project_action::ActionKind;
using lib_ovx::project_action::Decision;

// A fresh action is built for each request, so a parked or consumed one is not shared between
// calls.
PendingProjectAction close_action() { return PendingProjectAction{PendingProjectAction::Close{}}; }
PendingProjectAction quit_action() { return PendingProjectAction{PendingProjectAction::Quit{}}; }
PendingProjectAction new_action() { return PendingProjectAction{PendingProjectAction::New{}}; }

TEST(UnsavedChangesGate, RunsParksOrDrops) {
    // Told apart by two things read after the request: Ran leaves no open project and nothing
    // pending, Parked leaves the project open and the action pending, Dropped leaves the project
    // open with nothing pending.
    enum class Outcome { Ran, Parked, Dropped };
    struct Case {
        std::string name;
        bool project_open;
        bool modified;
        bool configuring;  // a new project awaits its configuration
        Outcome outcome;
    };
    const std::vector<Case> cases{
        {"no project: runs at once", false, false, false, Outcome::Ran},
        {"unchanged project: runs at once", true, false, false, Outcome::Ran},
        {"changed project: parked", true, true, false, Outcome::Parked},
        {"while a new project awaits its configuration: dropped", true, true, true, Outcome::Dropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness per row, so that a project, a parked action or a session of one row cannot
        // decide the outcome of the next.
        Harness h;
        if (c.project_open) h.open(h.copy_fixture(4, "a.ovx"));
        if (c.modified) h.modify();
        // The session holds no previous project here; its mere presence changes the outcome. The
        // row is also modified, so without the session the action would be parked as in the row
        // before it: the session is what makes the gate drop it.
        if (c.configuring) h.app->new_project_session = lib_ovx::app::NewProjectSession{};
        h.app->request_project_action(h.ctx(), close_action());
        const bool closed = !h.project_open();
        // Without a project nothing is open whatever the gate did, hence the second operand. For
        // the parked row this reads false == (false || false), for the unchanged project true ==
        // (true || false).
        EXPECT_EQ(closed, c.outcome == Outcome::Ran || !c.project_open);
        EXPECT_EQ(h.app->pending_project_action.has_value(), c.outcome == Outcome::Parked);
    }
}

TEST(UnsavedChangesGate, ASecondActionReplacesTheParkedOneAndTheDialogAsksForIt) {
    Harness h;
    h.open(h.copy_fixture(4, "a.ovx"));
    h.modify();
    h.app->request_project_action(h.ctx(), close_action());
    // The project is still modified, so this request is parked too. There is one slot for a parked
    // action, and the later request takes it over from Close.
    h.app->request_project_action(h.ctx(), quit_action());
    ASSERT_TRUE(h.app->pending_project_action);
    EXPECT_EQ(lib_ovx::project_action::kind_of(*h.app->pending_project_action), ActionKind::Quit);
    // A frame with the action still parked must not carry it out: project and window stay until
    // the question is answered.
    h.frame();
    EXPECT_TRUE(h.project_open());
    EXPECT_FALSE(h.window->closed);
}

TEST(UnsavedChangesGate, TheDialogsAnswers) {
    struct Case {
        bool save, cancel, discard, should_close;
        // No value means that nothing was answered in this frame.
        std::optional<Decision> decision;
    };
    const std::vector<Case> cases{
        {false, false, false, false, std::nullopt},
        {true, false, false, false, Decision::Save},
        {false, true, false, false, Decision::Cancel},
        {false, false, true, false, Decision::Discard},
        {true, true, true, false, Decision::Save},     // Save wins in one frame
        {false, false, true, true, Decision::Cancel},  // Escape or the backdrop: Cancel
        {true, false, false, true, Decision::Cancel},
    };
    for (const Case& c : cases) {
        // Closing outranks the buttons: (true, false, false, true) gives Cancel although Save is
        // pressed. With no closing, Save outranks the other two, so (true, true, true, false)
        // gives Save.
        EXPECT_EQ(lib_ovx::project_action_ui::unsaved_changes_decision(c.save, c.cancel, c.discard, c.should_close),
                  c.decision);
    }
    // Compared by characters; a plain equality check on two C strings would compare their
    // addresses.
    EXPECT_STREQ(lib_ovx::project_action_ui::unsaved_question_id(ActionKind::Quit), "unsaved-before-quit");
    EXPECT_STREQ(lib_ovx::project_action_ui::unsaved_question_id(ActionKind::Open), "unsaved-before-open");
}

TEST(UnsavedChangesGate, EscapeCancelsAndAQuitDeclinesThePendingTermination) {
    Harness h;
    h.open(h.copy_fixture(4, "a.ovx"));
    h.modify();
    (void)h.termination->ask();  // the system asks to end: pending
    h.frame();                   // the quit flag becomes a parked Quit
    ASSERT_TRUE(h.app->pending_project_action && h.app->pending_project_action->is<PendingProjectAction::Quit>());
    h.frame();  // the dialog is up
    h.press(lib_gui::Key::Escape);
    EXPECT_FALSE(h.app->pending_project_action);
    // Exactly one reply, and it is a refusal: cancelling the parked Quit must also answer the
    // system's request, once.
    EXPECT_EQ(h.termination->replies(), std::vector<bool>{false});
    EXPECT_FALSE(h.termination->termination_approved());
    EXPECT_TRUE(h.project_open());
}

TEST(UnsavedChangesGate, DontSaveRunsTheActionAndAQuitEndsTheRun) {
    Harness h;
    h.open(h.copy_fixture(4, "a.ovx"));
    h.modify();
    h.app->request_project_action(h.ctx(), quit_action());
    // The decision is applied directly, without drawing the dialog. Discard takes the action out
    // of its slot and runs it although the project is still modified.
    h.app->apply_unsaved_changes_decision(h.ctx(), Decision::Discard);
    EXPECT_FALSE(h.app->pending_project_action);
    EXPECT_TRUE(h.termination->termination_approved());
    // The approval is in place as soon as the decision returns; the window is looked at after one
    // more frame.
    h.frame();
    EXPECT_TRUE(h.window->closed);
}

TEST(UnsavedChangesGate, ANewProjectSessionDropsActionsAndDeclinesATermination) {
    Harness h;
    h.app->new_project_session = lib_ovx::app::NewProjectSession{};
    (void)h.termination->ask();
    h.app->request_project_action(h.ctx(), quit_action());
    // A dropped Quit still answers the waiting request, so the system is not left without a reply.
    EXPECT_EQ(h.termination->replies(), std::vector<bool>{false});
    h.app->request_project_action(h.ctx(), new_action());
    // The same request opens this dialog when no session is running, so its absence shows that the
    // action was dropped.
    EXPECT_FALSE(h.app->new_project_dialog);
}

TEST(ProjectActions, CloseWithoutAProjectSetsTheBareTitle) {
    Harness h;
    // Nothing is open, so Close runs at once; it still sets the title, with the file name part
    // left empty.
    h.app->request_project_action(h.ctx(), close_action());
    EXPECT_EQ(h.title(), "Orvanta Planner : ");
    h.open(h.copy_fixture(4, "hall.ovx"));
    EXPECT_EQ(h.title(), "Orvanta Planner : hall.ovx");
    // The freshly opened project is unmodified, so this Close is not parked and the title can be
    // checked without a frame.
    h.app->request_project_action(h.ctx(), close_action());
    EXPECT_FALSE(h.project_open());
    EXPECT_EQ(h.title(), "Orvanta Planner : ");
}

TEST(ProjectActions, ANewProjectWaitsForItsConfigurationWithThePreviousProjectHeld) {
    Harness h;
    h.open(h.copy_fixture(4, "hall.ovx"));
    h.app->request_project_action(h.ctx(), new_action());
    ASSERT_TRUE(h.app->new_project_dialog);
    // The dialog answers Create (set by hand: the stand-in's button is not clicked here).
    auto project = h.new_project();
    ASSERT_TRUE(project.project);
    {
        auto& list = h.app->projects;
        // The order matters: the open project is moved into the session first, then the new one
        // takes its place in the list. The other way round would overwrite the previous project
        // before it was held.
        h.app->new_project_session = lib_ovx::app::NewProjectSession{std::move(list.back())};
        list.back() = std::move(project);
    }
    h.app->new_project_dialog.reset();
    EXPECT_EQ(h.project()->file_name(), "orvanta_project.ovx");

    // Discarded: the held project comes back with its title.
    h.app->resolve_new_project_session(h.ctx(), lib_ovx::central_panel::ConfigurationOutcome::Discarded);
    EXPECT_FALSE(h.app->new_project_session);
    ASSERT_TRUE(h.project_open());
    // The held project went back into the slot that the new one had taken.
    EXPECT_EQ(h.project()->file_name(), "hall.ovx");
    EXPECT_EQ(h.title(), "Orvanta Planner : hall.ovx");
}

TEST(ProjectActions, DiscardingTheConfigurationOfTheFirstProjectLeavesNone) {
    Harness h;
    h.app->request_project_action(h.ctx(), new_action());
    ASSERT_TRUE(h.app->new_project_dialog);
    auto project = h.new_project();
    ASSERT_TRUE(project.project);
    // The list is empty, so the new project is appended; there is no last entry to swap out as
    // there is when a project is already open.
    h.app->projects.push_back(std::move(project));
    // With no held project in the session, discarding has nothing to put back and the list ends up
    // empty.
    h.app->new_project_session = lib_ovx::app::NewProjectSession{};
    h.app->resolve_new_project_session(h.ctx(), lib_ovx::central_panel::ConfigurationOutcome::Discarded);
    EXPECT_FALSE(h.project_open());
}

TEST(ProjectActions, EscapeCancelsTheNewProjectDialog) {
    Harness h;
    h.app->request_project_action(h.ctx(), new_action());
    ASSERT_TRUE(h.app->new_project_dialog);
    // The dialog starts with the application's own language as the output language.
    EXPECT_EQ(h.app->new_project_dialog->options().presentation.output_language,
              h.app->localisation.preferences.language);
    h.frame();
    EXPECT_TRUE(h.app->new_project_dialog);  // still open: nothing chosen
    h.press(lib_gui::Key::Escape);
    EXPECT_FALSE(h.app->new_project_dialog);
    EXPECT_FALSE(h.project_open());
}

TEST(ProjectActions, AKeptConfigurationEndsTheSessionAndDropsTheHeldProject) {
    Harness h;
    h.open(h.copy_fixture(4, "hall.ovx"));
    auto project = h.new_project();
    ASSERT_TRUE(project.project);
    {
        auto& list = h.app->projects;
        // The previous project is held as before, but this time the configuration is kept, so the
        // new project must stay in the slot and the held one must not return.
        h.app->new_project_session = lib_ovx::app::NewProjectSession{std::move(list.back())};
        list.back() = std::move(project);
    }
    // While the session lasts (no outcome yet) the save shortcut and the close button do
    // nothing else.
    h.window->close_pressed = true;
    h.press(lib_gui::Key::S, lib_gui::Modifiers::command());
    // The close press was taken up and refused once; it was not parked as a Quit to be asked about
    // later.
    EXPECT_EQ(h.window->cancelled_closes, 1);
    EXPECT_FALSE(h.app->pending_project_action);
    EXPECT_FALSE(h.app->pending_save);
    EXPECT_TRUE(h.app->new_project_session);
    // The configurator shows until it is confirmed, the plans not laid out behind it;
    // then the configuration is kept.
    h.frame();
    ASSERT_TRUE(h.app->new_project_session);
    ASSERT_TRUE(h.app->new_project_session->configurator);
    // A pane without a rectangle was not laid out in this frame.
    for (const auto& pane : h.project_window()->dock().shown_level_panes()) EXPECT_FALSE(pane.rect);
    // The button is found by its translated text among what the last frame drew, so a frame has to
    // run before the search.
    const auto confirm = lib_gui::testing::find_drawn_text(lib_gui::i18n::text(h.ctx(), "configurator-confirm"));
    ASSERT_TRUE(confirm);
    const ImVec2 at(confirm->center().x, confirm->center().y);
    // Press and release go in separate frames because the button acts on the release. Both use the
    // position found before, so the button has to stay where it was drawn.
    h.frame(lib_gui::testing::Input(at, true));
    h.frame(lib_gui::testing::Input(at, false));
    EXPECT_FALSE(h.app->new_project_session);
    ASSERT_TRUE(h.project_open());
    EXPECT_EQ(h.project()->file_name(), "orvanta_project.ovx");
    // The configured project's plans show from the next frame.
    h.frame();
    const auto panes = h.project_window()->dock().shown_level_panes();
    // Guards the access to the first pane below.
    ASSERT_FALSE(panes.empty());
    EXPECT_TRUE(panes.front().rect);
}

TEST(ProjectActions, ClosingTheUntouchedConfiguratorBringsTheHeldProjectBack) {
    Harness h;
    h.open(h.copy_fixture(4, "hall.ovx"));
    auto project = h.new_project();
    ASSERT_TRUE(project.project);
    {
        auto& list = h.app->projects;
        h.app->new_project_session = lib_ovx::app::NewProjectSession{std::move(list.back())};
        list.back() = std::move(project);
    }
    // Frames without input must leave the session running; they also bring up the configurator
    // that Escape is meant for.
    for (int i = 0; i < 3; ++i) h.frame();
    ASSERT_TRUE(h.app->new_project_session);
    // Escape ends the session through the real key path, with the same result as resolving it as
    // Discarded by hand: the held project is open again.
    h.press(lib_gui::Key::Escape);
    EXPECT_FALSE(h.app->new_project_session);
    ASSERT_TRUE(h.project_open());
    EXPECT_EQ(h.project()->file_name(), "hall.ovx");
}

}  // namespace

}  // namespace project_actions_test
