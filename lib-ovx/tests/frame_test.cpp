// The frame loop's steps and their order: the start-up project, open requests, dropped
// files, the close button, the system's quit request and the shortcuts.

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "lib_utils/open_requests.hpp"

namespace frame_test {

namespace {

using app_harness::Harness;
using lib_ovx::app::PendingProjectAction;

// Both harnesses name a file that does not exist, and both end with startup_action empty after one
// frame. The flag therefore cannot tell an attempted open from a forgotten one, and the second
// half looks for the read error in the log instead.
TEST(FrameLoop, TheStartUpProjectOpensOnTheFirstFrameOnlyWhenNoneIsOpen) {
    Harness h(std::filesystem::path("/nowhere/missing.ovx"));
    ASSERT_TRUE(h.app->startup_action);
    h.frame();
    EXPECT_FALSE(h.app->startup_action);

    // With a project open at the first frame, the start-up project is forgotten.
    Harness open_first(std::filesystem::path("/nowhere/missing.ovx"));
    // The project goes straight into the list before any frame has run, so the first frame already
    // finds one open.
    open_first.app->projects.push_back(open_first.new_project());
    open_first.frame();
    EXPECT_FALSE(open_first.app->startup_action);
    EXPECT_FALSE(open_first.logged_prefix("ERROR|lib_ovx::app|Could not read"));
}

TEST(FrameLoop, AStartUpFileThatIsNoProjectRaisesOneNotice) {
    Harness h(std::filesystem::path("/p/plan.ovx2"));
    // The test runs no frame before these checks: the path is refused and the notice raised while
    // the harness is being built.
    EXPECT_FALSE(h.app->startup_action);
    EXPECT_TRUE(h.logged("WARN|ovx.notice|notice-unsupported-startup-file []"));
}

TEST(FrameLoop, OnlyTheLastOpenRequestOfAFrameOpens) {
    Harness h;
    const auto a = h.copy_fixture(4, "a.ovx");
    const auto b = h.copy_fixture(4, "b.ovx");
    ASSERT_TRUE(lib_utils::open_requests::append_open_request(h.dir / "runtime", a.string()));
    ASSERT_TRUE(lib_utils::open_requests::append_open_request(h.dir / "runtime", b.string()));
    // Marked once, after both appends, so that the same frame finds the two requests together.
    lib_utils::open_requests::mark_open_requests_dirty();
    h.until([&] { return h.project_open(); });
    EXPECT_EQ(h.project()->file_path(), b);
    // One recent entry shows that a.ovx was passed over, not opened first and then replaced by
    // b.ovx.
    EXPECT_EQ(h.app->recent_projects_snapshot().size(), 1u);

    ASSERT_TRUE(lib_utils::open_requests::append_open_request(h.dir / "runtime", "/p/a.txt"));
    lib_utils::open_requests::mark_open_requests_dirty();
    h.frame();
    EXPECT_TRUE(h.logged("WARN|ovx.notice|notice-unsupported-open-file [(\"path\", \"/p/a.txt\")]"));
}

TEST(FrameLoop, TheFirstDroppedProjectOpens) {
    Harness h;
    const auto plan = h.copy_fixture(4, "plan.OVX");
    // The PDF comes first and the project's extension is in capitals, so the search has to skip
    // unsupported files and ignore case.
    h.window->drops = {{h.dir / "report.pdf", "report.pdf", nullptr}, {plan, "plan.OVX", nullptr}};
    h.until([&] { return h.project_open(); });
    EXPECT_EQ(h.project()->file_path(), plan);

    h.window->drops = {{h.dir / "report.pdf", "report.pdf", nullptr}};
    h.frame();
    EXPECT_TRUE(h.logged("WARN|ovx.notice|notice-no-dropped-project []"));
}

TEST(FrameLoop, TheCloseButtonBecomesQuitThroughTheGate) {
    Harness clean;
    clean.open(clean.copy_fixture(4, "a.ovx"));
    clean.window->close_pressed = true;
    clean.frame();
    // The window's own close is cancelled even when the quit goes through; the window closes
    // because the termination was approved.
    EXPECT_EQ(clean.window->cancelled_closes, 1);
    EXPECT_TRUE(clean.termination->termination_approved());
    EXPECT_TRUE(clean.window->closed);

    Harness changed;
    changed.open(changed.copy_fixture(4, "a.ovx"));
    changed.modify();
    changed.window->close_pressed = true;
    changed.frame();
    // Unsaved changes park the quit as a pending action, and the window stays open until that is
    // settled.
    EXPECT_TRUE(changed.app->pending_project_action);
    EXPECT_FALSE(changed.window->closed);
    // Pressed again while the dialog is up: only cancelled.
    changed.window->close_pressed = true;
    changed.frame();
    // The count covers both presses: one cancelled close from the first and one from the second.
    EXPECT_EQ(changed.window->cancelled_closes, 2);
    EXPECT_FALSE(changed.window->closed);
}

TEST(FrameLoop, TheSystemsQuestionOnACleanProjectEndsTheRun) {
    Harness h;
    h.open(h.copy_fixture(4, "a.ovx"));
    // The question gets no immediate yes or no; the reply follows from the next frame.
    EXPECT_EQ(h.termination->ask(), lib_utils::termination::Answer::Later);
    h.frame();
    EXPECT_EQ(h.termination->replies(), std::vector<bool>{true});
    EXPECT_TRUE(h.window->closed);
}

TEST(FrameLoop, AQuitAlreadyConfirmedAnswersTheNextQuestionAtOnce) {
    Harness h;
    h.app->quit_confirmed = true;
    (void)h.termination->ask();
    h.frame();
    // The confirmation is used up by the one question it answers, so it cannot approve a later
    // one.
    EXPECT_FALSE(h.app->quit_confirmed);
    EXPECT_EQ(h.termination->replies(), std::vector<bool>{true});
}

TEST(FrameLoop, TheSaveShortcutStartsASaveOnlyWithAProjectAndNoSaveRunning) {
    Harness none;
    none.press(lib_gui::Key::S, lib_gui::Modifiers::command());
    EXPECT_FALSE(none.app->pending_save);

    Harness h;
    h.open(h.copy_fixture(4, "a.ovx"));
    // Without a change here, the final check that the project is unmodified would hold even if
    // nothing had been saved.
    h.modify();
    h.press(lib_gui::Key::S, lib_gui::Modifiers::command());
    ASSERT_TRUE(h.app->pending_save);  // taken by the save step from the next frame on
    EXPECT_FALSE(h.app->save_in_progress);
    h.frame();
    EXPECT_TRUE(h.app->save_in_progress);
    h.until([&] { return !h.app->save_in_progress; });
    EXPECT_FALSE(h.project()->is_modified());
}

TEST(FrameLoop, UndoAndRedoShortcutsWaitWhileASaveRuns) {
    Harness h;
    h.open(h.copy_fixture(4, "a.ovx"));
    // UpdateName takes the old name, then the new one. This step gives the first Control+Z
    // something it could undo.
    h.project()->handle_model_command(
        lib_model::commands::model::ModelCmd{lib_model::commands::model::ModelCmd::UpdateName{"Station Hall", "B"}});
    h.app->request_project_save(h.ctx(), false, std::nullopt);
    h.frame();  // the save is in progress from here
    h.press(lib_gui::Key::Z, lib_gui::Modifiers::command());
    // The name would be "Station Hall" again if the undo had run during the save.
    EXPECT_EQ(h.project()->model().read()->name, "B");
    h.frame();  // the key goes up
    h.until([&] { return !h.app->save_in_progress; });
    // A second step, made after the save: undo now goes from "C" to "B", and redo returns to "C".
    h.project()->handle_model_command(
        lib_model::commands::model::ModelCmd{lib_model::commands::model::ModelCmd::UpdateName{"B", "C"}});
    h.press(lib_gui::Key::Z, lib_gui::Modifiers::command());
    EXPECT_EQ(h.project()->model().read()->name, "B");
    h.frame();  // the key goes up
    h.press(lib_gui::Key::Z, lib_gui::Modifiers::command_shift());
    EXPECT_EQ(h.project()->model().read()->name, "C");
}

TEST(FrameLoop, ASaveResultIsAppliedBeforeTheNextSaveStarts) {
    // Step 3 (results) runs before step 4 (pending save): a Ctrl+S pressed in the frame
    // a result arrives is not lost to a save still marked as running.
    Harness h;
    h.open(h.copy_fixture(4, "a.ovx"));
    h.app->request_project_save(h.ctx(), false, std::nullopt);
    h.frames_to_save_thread();
    // Waits until the save thread signals its result. No frame runs between this and the key
    // press, so the result is still unapplied when that frame begins.
    ASSERT_TRUE(h.wakes.recv_timeout(std::chrono::seconds(30)));
    h.modify();
    h.press(lib_gui::Key::S, lib_gui::Modifiers::command());  // the result is applied, then the shortcut
    // Both checks are needed: a cleared save_in_progress shows the result was applied in this
    // frame, and a set pending_save shows the shortcut came after it and was accepted.
    EXPECT_TRUE(h.app->pending_save);
    EXPECT_FALSE(h.app->save_in_progress);
}

}  // namespace

}  // namespace frame_test
