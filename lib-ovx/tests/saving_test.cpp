// Saving projects: the panel, the write, what a success clears, failures, follow-ups,
// and changes made while the save runs.

#include <gtest/gtest.h>


#include "app_harness.hpp"

namespace saving_test {

namespace {

using app_harness::Harness;
using lib_ovx::app::PendingProjectAction;
using lib_utils::file_dialog::ScriptedFileDialogs;

// Runs the save through to its result.
void save(Harness& h, bool save_as = false, std::optional<PendingProjectAction> follow_up = std::nullopt) {
    // A save that opens the panel takes its answer from the scripted dialogs, so the caller has to
    // queue that answer before calling this.
    h.app->request_project_save(h.ctx(), save_as, std::move(follow_up));
    h.frame();  // shows the saving dialog
    EXPECT_TRUE(h.app->save_in_progress);
    EXPECT_EQ(h.ctx().requested_cursor(), lib_gui::CursorIcon::Wait);
    h.until([&] { return !h.app->save_in_progress; });
    // The wait cursor must go away with the end of the save, whether it succeeded or failed; the
    // failed write below passes through here too.
    EXPECT_NE(h.ctx().requested_cursor(), lib_gui::CursorIcon::Wait);
}

void new_project(Harness& h) {
    auto project = h.new_project();
    // ASSERT returns only from this helper, not from the calling test. After a failure here the
    // test goes on without a project.
    ASSERT_TRUE(project.project);
    h.app->projects.push_back(std::move(project));
}

TEST(Saving, ANeverSavedProjectAsksForAPathAndIsCleanAfterwards) {
    Harness h;
    new_project(h);
    h.project()->model().write()->name = "Renamed";
    // The name is written straight into the model, not through a command, and the dirty flag is
    // set by hand. The check for a clean project after the save therefore has something to clear.
    h.project()->model().write()->model_dirty = true;
    h.dialogs->answer(h.dir / "first.ovx");
    save(h);

    ASSERT_EQ(h.dialogs->shown().size(), 1u);
    const ScriptedFileDialogs::Shown panel = h.dialogs->shown()[0];
    EXPECT_TRUE(panel.save);
    EXPECT_EQ(panel.file_name, "orvanta_project.ovx");
    // A project without a file has no folder to start in; compare the Save As test, where the
    // panel starts beside the current file.
    EXPECT_FALSE(panel.start_folder);
    EXPECT_EQ(panel.filter, (lib_utils::file_dialog::FileFilter{"Orvanta Planner Project", {"ovx"}}));

    // The quotes are part of the search, so only the complete name as a quoted string matches.
    EXPECT_NE(app_harness::file_text(h.dir / "first.ovx").find("\"Renamed\""), std::string::npos);
    EXPECT_EQ(h.project()->file_path(), h.dir / "first.ovx");
    EXPECT_FALSE(h.project()->is_modified());
    EXPECT_EQ(h.title(), "Orvanta Planner : first.ovx");
    EXPECT_EQ(h.app->recent_projects_snapshot().back().path, h.dir / "first.ovx");
    EXPECT_TRUE(h.logged_prefix("INFO|ovx.notice|notice-project-saved"));
    // The file written reads back as a project.
    const std::string text = app_harness::file_text(h.dir / "first.ovx");
    // The span only borrows the bytes, so the text is kept in a named variable that outlives the
    // read.
    EXPECT_TRUE(lib_project::project::read_project_document(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

TEST(Saving, ThePanelOpensOnlyOnceTheSavingDialogIsOnScreen) {
    Harness h;
    new_project(h);
    // The answer is a cancel, so the save is over in the same frame that shows the panel. That is
    // why the flag is already false after the third frame.
    h.dialogs->answer(std::nullopt);
    h.app->request_project_save(h.ctx(), false, std::nullopt);
    h.frame();  // the dialog is laid out, unseen
    EXPECT_TRUE(h.dialogs->shown().empty());
    h.frame();  // the dialog is on screen
    EXPECT_TRUE(h.dialogs->shown().empty());
    EXPECT_TRUE(h.app->save_in_progress);
    h.frame();  // the panel, with the dialog behind it
    EXPECT_EQ(h.dialogs->shown().size(), 1u);
    EXPECT_FALSE(h.app->save_in_progress);
}

TEST(Saving, SaveAsStartsInTheFilesFolderAndSaveOfASavedProjectAsksNothing) {
    Harness h;
    h.open(h.copy_fixture(4, "hall.ovx"));
    h.modify();
    // No answer is queued: the project was opened from a file and is written back there without a
    // panel.
    save(h);
    EXPECT_TRUE(h.dialogs->shown().empty());
    EXPECT_FALSE(h.project()->is_modified());

    h.dialogs->answer(h.dir / "copy.ovx");
    save(h, true);
    ASSERT_EQ(h.dialogs->shown().size(), 1u);
    EXPECT_EQ(h.dialogs->shown()[0].file_name, "hall.ovx");
    // Name and folder both come from the file the project has now, hall.ovx in the test folder,
    // not from the target chosen afterwards.
    EXPECT_EQ(h.dialogs->shown()[0].start_folder, h.dir.path());
    EXPECT_EQ(h.project()->file_path(), h.dir / "copy.ovx");
    const auto recent = h.app->recent_projects_snapshot();
    // One entry comes from opening hall.ovx, the other from saving the copy, which is now the
    // newest.
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent.back().name, "copy.ovx");
}

TEST(Saving, ACancelledPanelChangesNothingButTheStamps) {
    Harness h;
    new_project(h);
    h.modify();
    // Taken before the save, so that the check below shows the creation stamp untouched while the
    // update stamp is set although nothing was written.
    const auto created = h.project()->meta().created_on;
    h.dialogs->answer(std::nullopt);
    h.app->request_project_save(h.ctx(), false, std::nullopt);
    h.frames_to_save_thread();
    EXPECT_FALSE(h.app->save_in_progress);
    EXPECT_TRUE(h.project()->is_modified());
    EXPECT_TRUE(h.project()->meta().updated_on);
    EXPECT_EQ(h.project()->meta().created_on, created);
    EXPECT_FALSE(h.project()->file_path());
    // Cancelling is a choice of the user and must not be logged as an error.
    EXPECT_FALSE(h.logged_prefix("ERROR|"));
}

TEST(Saving, AFailedWriteKeepsTheFileTheHistoryAndTheFlags) {
    Harness h;
    const auto path = h.copy_fixture(4, "hall.ovx");
    h.open(path);
    // One command gives one undo entry and marks the project modified; both have to survive the
    // failed save.
    h.project()->handle_model_command(lib_model::commands::model::ModelCmd{
        lib_model::commands::model::ModelCmd::UpdateName{"Station Hall", "Not written"}});
    ASSERT_EQ(h.project()->undo_manager().undo_stack().size(), 1u);
    // A regular file where the target path needs a folder makes the write fail on any run. The
    // temporary stream closes at the end of the statement, so the file is there before the save
    // starts.
    std::ofstream(h.dir / "plain") << "a file, not a folder";
    h.dialogs->answer(h.dir / "plain" / "x.ovx");
    save(h, true);
    // The file and the system's reason in words.
    EXPECT_TRUE(h.logged("ERROR|lib_ovx::app|Error while saving file: Can't write the file x.ovx: Not a directory"));
    EXPECT_FALSE(std::filesystem::exists(h.dir / "plain" / "x.ovx"));
    // The project stays bound to its old file. Taking over the chosen path before the write
    // succeeded would point the next plain save at x.ovx.
    EXPECT_EQ(h.project()->file_path(), path);
    EXPECT_EQ(h.project()->undo_manager().undo_stack().size(), 1u);
    EXPECT_TRUE(h.project()->is_modified());
    // The single entry is hall.ovx from opening it; a target that was never written is not listed.
    EXPECT_EQ(h.app->recent_projects_snapshot().size(), 1u);
}

// A save killed part-way leaves its temporary file beside the project; the next save
// that succeeds removes it (and the others left so), not before.
TEST(Saving, TemporariesLeftByAKilledSaveGoWithTheNextSave) {
    Harness h;
    const auto path = h.copy_fixture(4, "hall.ovx");
    h.open(path);
    // The names are built from a dot, the project's file name, ".tmp-" and eight hexadecimal
    // digits.
    for (const char* name : {".hall.ovx.tmp-0badc0de", ".hall.ovx.tmp-12345678"}) {
        std::ofstream(h.dir / name) << std::string(4096, '{');
    }
    // Same ending, different project name: the cleanup has to match the name as well, or it would
    // delete a file that belongs to another project's save.
    std::ofstream(h.dir / ".other.ovx.tmp-0badc0de") << "another project's";
    save(h);
    EXPECT_TRUE(h.logged_prefix("INFO|ovx.notice|notice-project-saved"));
    EXPECT_FALSE(std::filesystem::exists(h.dir / ".hall.ovx.tmp-0badc0de"));
    EXPECT_FALSE(std::filesystem::exists(h.dir / ".hall.ovx.tmp-12345678"));
    EXPECT_TRUE(std::filesystem::exists(h.dir / ".other.ovx.tmp-0badc0de"));
}

TEST(Saving, TheSecondOfTwoRequestsIsIgnored) {
    Harness h;
    new_project(h);
    h.app->request_project_save(h.ctx(), false, std::nullopt);
    // No frame runs between the two requests, so the first is still pending. The second differs in
    // both save_as and follow-up, so overwriting either would show below.
    h.app->request_project_save(h.ctx(), true, PendingProjectAction{PendingProjectAction::Quit{}});
    ASSERT_TRUE(h.app->pending_save);
    EXPECT_FALSE(h.app->pending_save->save_as);
    EXPECT_FALSE(h.app->pending_save->follow_up);
}

TEST(Saving, WithoutAProjectTheSaveStopsWithTheShellsError) {
    Harness h;
    // No project was added to the harness. The save must still finish and clear its flag, with the
    // reason in the log.
    h.app->request_project_save(h.ctx(), false, std::nullopt);
    h.frames_to_save_thread();
    EXPECT_FALSE(h.app->save_in_progress);
    EXPECT_TRUE(h.logged("ERROR|lib_ovx::app|Error while saving file: Custom(\"No project exists.\")"));
}

// Three separate runs, each with its own harness: a quit whose save succeeds, a quit asked for by
// the system whose save is cancelled, and a close whose save is cancelled.
TEST(Saving, SavingForAQuitEndsTheRunOnSuccessAndAsksAgainOnFailure) {
    {
        Harness h;
        h.open(h.copy_fixture(4, "hall.ovx"));
        h.modify();
        // The project is modified, so the quit is parked until a decision about the unsaved
        // changes arrives.
        h.app->request_project_action(h.ctx(), PendingProjectAction{PendingProjectAction::Quit{}});
        h.app->apply_unsaved_changes_decision(h.ctx(), lib_ovx::project_action::Decision::Save);
        EXPECT_TRUE(h.app->pending_project_action);  // stays parked while the save runs
        h.frame();
        h.until([&] { return !h.app->save_in_progress; });
        // Success releases the parked action and approves the termination; one frame later the
        // window has to be closed.
        EXPECT_FALSE(h.app->pending_project_action);
        EXPECT_TRUE(h.termination->termination_approved());
        h.frame();
        EXPECT_TRUE(h.window->closed);
    }
    {
        Harness h;
        new_project(h);
        h.modify();
        (void)h.termination->ask();  // the system asks to end
        h.frame();                   // Quit parked
        h.dialogs->answer(std::nullopt);
        h.app->apply_unsaved_changes_decision(h.ctx(), lib_ovx::project_action::Decision::Save);
        h.frames_to_save_thread();  // the panel is cancelled
        // The system is waiting for an answer, so the cancelled panel replies with a single
        // refusal. The parked quit is dropped and the window stays open.
        EXPECT_EQ(h.termination->replies(), std::vector<bool>{false});
        EXPECT_FALSE(h.app->pending_project_action);
        EXPECT_FALSE(h.window->closed);
    }
    {
        Harness h;
        new_project(h);
        h.modify();
        // A close of the project, with no request from the system to end, so there is nobody to
        // refuse.
        h.app->request_project_action(h.ctx(), PendingProjectAction{PendingProjectAction::Close{}});
        h.dialogs->answer(std::nullopt);
        h.app->apply_unsaved_changes_decision(h.ctx(), lib_ovx::project_action::Decision::Save);
        h.frames_to_save_thread();
        // Without a pending termination the dialog comes back.
        EXPECT_TRUE(h.app->pending_project_action);
        EXPECT_TRUE(h.project_open());
    }
}

TEST(Saving, AChangeMadeAfterTheSnapshotStaysUnsavedWithItsHistory) {
    Harness h;
    h.open(h.copy_fixture(4, "hall.ovx"));
    h.modify();
    h.app->request_project_save(h.ctx(), false, std::nullopt);
    h.frames_to_save_thread();  // the snapshot is taken, the thread writes
    // This edit is not in the snapshot being written. The finished save must therefore not simply
    // clear the modified flag, or the new name would pass as saved.
    h.project()->model().write()->name = "Changed while saving";
    h.until([&] { return !h.app->save_in_progress; });
    EXPECT_TRUE(h.project()->is_modified());
    EXPECT_EQ(h.project()->file_path(), h.dir / "hall.ovx");
    EXPECT_EQ(h.title(), "Orvanta Planner : hall.ovx");
}

TEST(Saving, TheWindowWaitsForARunningSaveBeforeItQuits) {
    Harness h;
    h.open(h.copy_fixture(4, "hall.ovx"));
    h.app->request_project_save(h.ctx(), false, std::nullopt);
    // The close arrives after the save was requested but before its first frame, so the same frame
    // has to start the save and hold the close back.
    h.window->close_pressed = true;
    h.frame();  // shows the saving dialog; the close is held back
    EXPECT_EQ(h.window->cancelled_closes, 1);
    EXPECT_TRUE(h.app->quit_after_save);
    EXPECT_FALSE(h.termination->termination_approved());
    // Waits for the approval and not for the end of the save; the last check then shows that the
    // save was over by the time the window closed.
    h.until([&] { return h.termination->termination_approved(); });
    EXPECT_TRUE(h.window->closed);
    EXPECT_FALSE(h.app->save_in_progress);
}

}  // namespace

}  // namespace saving_test
