// Opening projects: by path and through the panel, files that are no projects, dropped
// bytes, and changes made while a file is read.

#include <gtest/gtest.h>

#include "app_harness.hpp"

namespace opening_test {

namespace {

using app_harness::Harness;
using lib_ovx::app::PendingProjectAction;

// Opens two files in one harness: the first in the current format must come in unmodified, and the
// second must replace it although its format makes it modified at once.
TEST(Opening, AProjectFileBecomesTheOpenProject) {
    Harness h;
    const auto path = h.copy_fixture(4, "hall.ovx");
    h.open(path);
    ASSERT_TRUE(h.project_open());
    EXPECT_EQ(h.project()->file_path(), path);
    EXPECT_FALSE(h.project()->is_modified());
    EXPECT_EQ(h.title(), "Orvanta Planner : hall.ovx");
    // The whole log line is compared, and it carries the bare file name, while the project and the
    // recent list keep the full path.
    EXPECT_TRUE(h.logged("INFO|ovx.notice|notice-project-loaded [(\"name\", \"hall.ovx\")]"));
    ASSERT_EQ(h.app->recent_projects_snapshot().size(), 1u);
    EXPECT_EQ(h.app->recent_projects_snapshot()[0].path, path);

    // A legacy file opens changed.
    h.open(h.copy_fixture(1, "old.ovx"));
    EXPECT_EQ(h.project()->file_name(), "old.ovx");
    EXPECT_TRUE(h.project()->is_modified());
    // The two fixtures were copied under different names, so the second open adds an entry beside
    // the first: 1 becomes 2.
    EXPECT_EQ(h.app->recent_projects_snapshot().size(), 2u);
}

// The frame installing an opened project draws the dock's tabs and no pane; the next
// draws the plan alone, and the other panes follow one a frame.
TEST(Opening, TheOpenedProjectsPanesTakeTurnsAtTheirFirstFrame) {
    Harness h;
    // The request returns before the project is in. The wait below stops at the installing frame,
    // so the empty pane list is seen before another frame can fill it.
    h.app->request_project_action(h.ctx(), PendingProjectAction{PendingProjectAction::Open{h.copy_fixture(4, "hall.ovx")}});
    h.until([&] { return h.project_open(); });  // its last frame installed the project
    ASSERT_NE(h.project_window(), nullptr);
    lib_gui::dock::DockViewCtl& dock = h.project_window()->dock().dock();
    EXPECT_TRUE(h.drawn_panes().empty());
    EXPECT_TRUE(dock.panes_taking_turns());
    h.frame();
    const auto plan_alone = h.drawn_panes();
    // Asserted, since the first element is read just below.
    ASSERT_EQ(plan_alone.size(), 1u);
    const auto& tiles = h.project_window()->dock().tree().tiles;
    EXPECT_TRUE(lib_gui::dock::pane_of(tiles, plan_alone[0])->is<lib_gui::dock::Pane::PathNetwork>());
    // The bound of 20 frames ends the loop even if the turns never do; the check after it then
    // fails instead of the test hanging.
    for (int n = 0; n < 20 && dock.panes_taking_turns(); ++n) {
        const std::size_t before = h.drawn_panes().size();
        h.frame();
        // A frame may add no pane but never two: with 1 drawn before, 2 is the most allowed after.
        EXPECT_LE(h.drawn_panes().size(), before + 1);
    }
    EXPECT_FALSE(dock.panes_taking_turns());
    // Rules out turns that ended with the plan still the only pane drawn.
    EXPECT_GT(h.drawn_panes().size(), 1u);
}

// The window shows the wait cursor from the frame an open starts until the project is in.
TEST(Opening, TheWaitCursorShowsWhileAProjectOpens) {
    Harness h;
    const auto path = h.copy_fixture(4, "hall.ovx");
    h.app->request_project_action(h.ctx(), lib_ovx::app::PendingProjectAction{lib_ovx::app::PendingProjectAction::Open{path}});
    const auto running = [&] { return lib_ovx::app::App::project_open_running(h.ctx()); };
    ASSERT_TRUE(running());  // the open started at once
    h.frame();
    // The loader may in rare cases hand the project over before this frame begins.
    if (running()) {
        EXPECT_EQ(h.ctx().requested_cursor(), lib_gui::CursorIcon::Wait);
    }
    h.until([&] { return h.project_open(); });
    // One more frame, so that a wait cursor asked for during the installing frame does not count.
    h.frame();
    EXPECT_NE(h.ctx().requested_cursor(), lib_gui::CursorIcon::Wait);
}

// Every case gets its own harness with a good project open, then tries the bad file: the good
// project, the title and its recent entry must stay, the bad entry must go, and an error must be
// logged.
TEST(Opening, WhatIsNoProjectLeavesTheOpenProjectAndLeavesTheRecentList) {
    struct Case {
        std::string name;
        std::string contents;  // none: the file is missing
        std::string logged;
    };
    const std::string valid = app_harness::file_text(app_harness::fixture(4));
    std::string wrong_schema = valid;
    // Both strings are 20 characters long and differ only in case, so the JSON stays well formed
    // and only the schema name is wrong. The text must occur in the fixture: replacing at a
    // position not found would throw.
    wrong_schema.replace(wrong_schema.find("co.qeldr.ovx.project"), 20, "co.qeldr.ovx.PROJECT");
    const std::vector<Case> cases{
        {"a wrong schema", wrong_schema, "Envelope<ProjectWire> - invalid schema"},
        {"broken JSON", "{this is no project", "Failed to load the project from "},
        {"not a project", "this is no project", "/bad.ovx: it is not a project file"},
        {"zero bytes", std::string(100'000, '\0'), "/bad.ovx: it is not a project file"},
        {"a missing file", "", "/bad.ovx: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const auto kept = h.copy_fixture(4, "kept.ovx");
        h.open(kept);
        const auto bad = h.dir / "bad.ovx";
        // Empty contents write nothing, which makes the missing-file case. The stream is a
        // temporary, closed at the end of the statement, so the bytes are written out before the
        // open.
        if (!c.contents.empty()) std::ofstream(bad, std::ios::binary) << c.contents;
        // Listed by hand beside the kept project, so the single entry expected below shows that
        // the failed open removed this one.
        lib_ovx::recent_projects::add_recent_project(h.app->recent_projects, bad);
        h.open(bad);
        ASSERT_TRUE(h.project_open());
        EXPECT_EQ(h.project()->file_path(), kept);
        EXPECT_EQ(h.title(), "Orvanta Planner : kept.ovx");
        const auto recent = h.app->recent_projects_snapshot();
        ASSERT_EQ(recent.size(), 1u);
        EXPECT_EQ(recent[0].path, kept);
        bool found = false;
        // Level and text must match within the same line. The text is searched for, not compared
        // whole, because the line may also hold the harness's own folder.
        for (const auto& line : h.log.lines()) found = found || (line.starts_with("ERROR|") && line.find(c.logged) != std::string::npos);
        EXPECT_TRUE(found) << c.logged;
    }
}

// What the panel picked and the loader cannot have is logged with the file's plain name
// and the reason; a file that does not begin like a project is not read whole.
TEST(Opening, APickedFileThatCannotBeHadIsNamedWithTheReason) {
    struct Case {
        std::string name;
        std::string logged;
    };
    const std::vector<Case> cases{
        {"loop_a.ovx", "ERROR|lib_ovx::app|Can't open the file loop_a.ovx: Too many levels of symbolic links"},
        {"zeros.ovx", "ERROR|lib_ovx::app|Can't read the file zeros.ovx: it is not a project file"},
        {"gone.ovx", "ERROR|lib_ovx::app|Can't open the file gone.ovx: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // The target comes first, then the link: loop_a points to loop_b, which need not exist
        // yet, and the next line points loop_b back, so resolving either never ends at a file.
        std::filesystem::create_symlink(h.dir / "loop_b.ovx", h.dir / "loop_a.ovx");
        std::filesystem::create_symlink(h.dir / "loop_a.ovx", h.dir / "loop_b.ovx");
        std::ofstream(h.dir / "zeros.ovx", std::ios::binary) << std::string(1 << 20, '\0');
        // The answer is set before the request, so the panel has it when it is shown. For gone.ovx
        // nothing was created at that path.
        h.dialogs->answer(h.dir / c.name);
        // An Open without a path is what brings up the panel.
        h.app->request_project_action(h.ctx(), PendingProjectAction{PendingProjectAction::Open{}});
        h.until([&] { return h.logged_prefix("ERROR|"); });
        EXPECT_TRUE(h.logged(c.logged));
        EXPECT_FALSE(h.project_open());
    }
}

TEST(Opening, ACancelledPanelIsNoError) {
    Harness h;
    h.dialogs->answer(std::nullopt);
    h.app->request_project_action(h.ctx(), PendingProjectAction{PendingProjectAction::Open{}});
    // A cancelled pick gives neither a project nor an error to wait for, so the wait is for the
    // string stored under this id to be gone.
    h.until([&] { return !h.ctx().memory().get<std::string>(lib_gui::Id::from_text("project_pick_and_load_from_file_cursor")); });
    EXPECT_TRUE(h.logged("DEBUG|lib_ovx::app|No file path provided."));
    EXPECT_FALSE(h.logged_prefix("ERROR|"));
    EXPECT_FALSE(h.project_open());
}

TEST(Opening, ThePanelsChoiceOpens) {
    Harness h;
    const auto path = h.copy_fixture(3, "picked.ovx");
    h.dialogs->answer(path);
    h.app->request_project_action(h.ctx(), PendingProjectAction{PendingProjectAction::Open{}});
    h.until([&] { return h.project_open(); });
    EXPECT_EQ(h.project()->file_path(), path);
    ASSERT_EQ(h.dialogs->shown().size(), 1u);
    // Tells the open panel from the save panel; the filter is checked next.
    EXPECT_FALSE(h.dialogs->shown()[0].save);
    EXPECT_EQ(h.dialogs->shown()[0].filter.extensions, std::vector<std::string>{"ovx"});
}

TEST(Opening, ADroppedFileWithOnlyBytesOpensAsNeverSaved) {
    Harness h;
    const std::string text = app_harness::file_text(app_harness::fixture(4));
    // The first member, the path, is empty: the project can only come from the shared bytes, and
    // the name serves the notice.
    h.window->drops.push_back(lib_ovx::window::DroppedFile{
        std::nullopt, "dropped.ovx", lib_utils::share_bytes(lib_utils::Bytes(text.begin(), text.end()))});
    // A single frame has to take the drop and install the project; there is no waiting here.
    h.frame();
    ASSERT_TRUE(h.project_open());
    EXPECT_FALSE(h.project()->file_path());
    EXPECT_TRUE(h.logged("INFO|ovx.notice|notice-project-loaded [(\"name\", \"dropped.ovx\")]"));
    // Without a path there is nothing to list for reopening.
    EXPECT_TRUE(h.app->recent_projects_snapshot().empty());

    // Save asks for a path.
    h.dialogs->answer(h.dir / "kept.ovx");
    h.press(lib_gui::Key::S, lib_gui::Modifiers::command());
    // Waits until no save is pending or running, so the path checked below is the one left by the
    // finished save.
    h.until([&] { return !h.app->save_in_progress && !h.app->pending_save; });
    ASSERT_EQ(h.dialogs->shown().size(), 1u);
    EXPECT_EQ(h.project()->file_path(), h.dir / "kept.ovx");
}

TEST(Opening, ChangesMadeWhileTheFileWasReadAreAskedAboutAgain) {
    Harness h;
    h.open(h.copy_fixture(4, "first.ovx"));
    const auto second = h.copy_fixture(4, "second.ovx");
    // The first project is unmodified here, so reading starts without a question.
    h.app->request_project_action(h.ctx(), PendingProjectAction{PendingProjectAction::Open{second}});
    // The user edits the open project while the loader reads.
    h.project()->model().write()->model_dirty = true;
    // Waits for the question, not for a new project: the loaded file is held back as an
    // InstallLoaded action while first.ovx stays open.
    h.until([&] { return h.app->pending_project_action.has_value(); });
    EXPECT_EQ(h.project()->file_name(), "first.ovx");
    ASSERT_TRUE(h.app->pending_project_action->is<PendingProjectAction::InstallLoaded>());
    h.app->apply_unsaved_changes_decision(h.ctx(), lib_ovx::project_action::Decision::Discard);
    // Checked with no frame in between: the file is already loaded, so Discard installs it
    // directly.
    EXPECT_EQ(h.project()->file_name(), "second.ovx");
    EXPECT_FALSE(h.project()->is_modified());
}

TEST(Opening, ChangesDiscardedBeforeTheOpenAreNotAskedAboutAgain) {
    Harness h;
    h.open(h.copy_fixture(4, "first.ovx"));
    h.modify();
    // With changes present the Open is held until the decision below, so the file is read only
    // after Discard.
    h.app->request_project_action(h.ctx(), PendingProjectAction{PendingProjectAction::Open{h.copy_fixture(4, "second.ovx")}});
    h.app->apply_unsaved_changes_decision(h.ctx(), lib_ovx::project_action::Decision::Discard);
    h.until([&] { return h.project()->file_name() == "second.ovx"; });
    // The discard given before reading also covers the install, so no second question is left
    // waiting.
    EXPECT_FALSE(h.app->pending_project_action);
}

}  // namespace

}  // namespace opening_test
