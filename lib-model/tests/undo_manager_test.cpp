// The undo manager: the undo/redo laws, what a new change does to the redo history, the
// ends of both histories, failures, notices, menu labels and clearing.

#include <gtest/gtest.h>

#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/context.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/undo_manager.hpp"
#include "lib_model/testing/notice_log.hpp"
#include "lib_utils/testing/wait.hpp"
#include "tag_command.hpp"

namespace undo_manager_test {

using namespace lib_model::commands;
using lib_model::commands::model::ModelCmd;
using test_help::TagCmd;

namespace {

// Automatic updating off: edits only mark the sign messages outdated (the refresh
// policies and the regeneration job have tests of their own).
const UserSettings kUser{.auto_update_sign_msgs = false};

UndoableBox renaming(const char* before, const char* after) { return boxed(ModelCmd{ModelCmd::UpdateName{before, after}}); }

std::string name_of(const ModelHandle& model) { return model.read()->name; }

}  // namespace

// execute → undo → the model as before → redo → as after, through several steps and past
// both ends of the histories.
TEST(UndoManager, UndoAndRedoWalkTheHistoryBothWays) {
    test_help::NoticeLog& log = test_help::NoticeLog::install();
    const ModelHandle model = test_help::model_named("");
    UndoManager history;
    const char* names[] = {"", "A", "B", "C"};
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(history.perform(renaming(names[i - 1], names[i]), model, kUser));
    EXPECT_EQ(name_of(model), "C");
    EXPECT_EQ(history.undo_stack().size(), 3u);
    EXPECT_TRUE(history.redo_stack().empty());

    for (int i = 2; i >= 0; --i) {
        ASSERT_TRUE(history.undo(model, kUser));
        EXPECT_EQ(name_of(model), names[i]);
    }
    // Past the oldest change: nothing to do, no failure, no notice.
    log.clear();
    ASSERT_TRUE(history.undo(model, kUser));
    EXPECT_EQ(name_of(model), "");
    EXPECT_TRUE(log.notices().empty());
    EXPECT_TRUE(log.has_line("TRACE|lib_model::commands::undo_manager|UndoManager::undo called. Stack size: 0"));
    EXPECT_EQ(history.redo_stack().size(), 3u);

    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(history.redo(model, kUser));
        EXPECT_EQ(name_of(model), names[i]);
    }
    ASSERT_TRUE(history.redo(model, kUser));
    EXPECT_EQ(name_of(model), "C");
    EXPECT_EQ(history.undo_stack().size(), 3u);
    EXPECT_TRUE(history.redo_stack().empty());
}

TEST(UndoManager, ANewChangeEmptiesTheRedoHistoryAndAFailedOneKeepsIt) {
    const ModelHandle model = test_help::model_named("");
    const test_help::Journal journal = test_help::new_journal();
    UndoManager history;
    ASSERT_TRUE(history.perform(renaming("", "A"), model, kUser));
    ASSERT_TRUE(history.perform(renaming("A", "B"), model, kUser));
    ASSERT_TRUE(history.undo(model, kUser));
    ASSERT_TRUE(history.undo(model, kUser));
    ASSERT_EQ(history.redo_stack().size(), 2u);

    // A failing command records nothing and leaves redo available.
    auto failed = history.perform(TagCmd::failing("F", journal), model, kUser);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "+F failed");
    EXPECT_TRUE(history.undo_stack().empty());
    EXPECT_EQ(history.redo_stack().size(), 2u);

    ASSERT_TRUE(history.perform(renaming("", "Z"), model, kUser));
    EXPECT_EQ(history.undo_stack().size(), 1u);
    EXPECT_TRUE(history.redo_stack().empty());

    // push_executed records a change made elsewhere and empties redo too.
    ASSERT_TRUE(history.undo(model, kUser));
    history.push_executed(renaming("Y", ""), CommandDescription::plain("history-update-project-name"));
    EXPECT_EQ(history.undo_stack().size(), 1u);
    EXPECT_TRUE(history.redo_stack().empty());
}

// The commands a history lets go of (the one executed, a replaced redo history, the
// entry an undo or redo ran) are freed, those made of several steps off the caller's
// thread: each one's hold on the journal ends, and the history works on meanwhile.
TEST(UndoManager, CommandsItLetsGoOfAreFreedWhetherMadeOfOneStepOrSeveral) {
    for (const bool multi_step : {false, true}) {
        SCOPED_TRACE(multi_step ? "several steps" : "one step");
        const ModelHandle model = test_help::model_named("");
        const test_help::Journal journal = test_help::new_journal();
        const TagCmd::Options options{.multi_step = multi_step};
        UndoManager history;
        ASSERT_TRUE(history.perform(TagCmd::add("A", journal, options), model, kUser));
        ASSERT_TRUE(history.perform(TagCmd::add("B", journal, options), model, kUser));
        ASSERT_TRUE(history.undo(model, kUser));
        ASSERT_TRUE(history.redo(model, kUser));
        ASSERT_TRUE(history.undo(model, kUser));
        ASSERT_TRUE(history.perform(TagCmd::add("C", journal, options), model, kUser));  // B's redo goes
        EXPECT_EQ(name_of(model), "AC");
        ASSERT_TRUE(history.undo(model, kUser));
        EXPECT_EQ(name_of(model), "A");
        // Held now: the test's, A's inverse on the undo history, C's redo.
        const long held = 3;
        (void)lib_utils::test_help::wait_until([&] { return journal.use_count() <= held; });
        EXPECT_EQ(journal.use_count(), held);
    }
}

// An undo or redo whose command cannot apply changes nothing: its entry stays where it
// was and a notice says why.
TEST(UndoManager, AFailingUndoOrRedoKeepsItsEntryAndSaysWhy) {
    const ModelHandle model = test_help::model_named("");
    const test_help::Journal journal = test_help::new_journal();
    test_help::NoticeLog& log = test_help::NoticeLog::install();
    UndoManager history;
    ASSERT_TRUE(history.perform(TagCmd::add("A", journal), model, kUser));
    ASSERT_TRUE(history.perform(TagCmd::add("B", journal, TagCmd::Options{.inverse_fails = true}), model, kUser));
    log.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto failed = history.undo(model, kUser);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message, "-B failed");
        EXPECT_EQ(history.undo_stack().size(), 2u);
        EXPECT_EQ(history.undo_stack().back().command->debug_text(), "-B");
        EXPECT_TRUE(history.redo_stack().empty());
        EXPECT_EQ(name_of(model), "AB");
    }
    const auto notices = log.notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].notice.message_id, "notice-operation-failed");
    EXPECT_EQ(notices[0].notice.diagnostic, "-B failed");
    EXPECT_EQ(notices[0].level, lib_utils::log::Level::Error);

    // A redo whose command cannot apply stays on the redo history the same way.
    UndoManager other;
    model.write()->name = "R";
    ASSERT_TRUE(other.perform(TagCmd::add("R", journal, TagCmd::Options{.remove = true}), model, kUser));
    ASSERT_TRUE(other.undo(model, kUser));
    EXPECT_EQ(name_of(model), "R");
    model.write()->name = "";  // a change this history does not know of
    log.clear();
    auto failed = other.redo(model, kUser);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "R is not in \"\"");
    EXPECT_EQ(other.redo_stack().size(), 1u);
    EXPECT_TRUE(other.undo_stack().empty());
    EXPECT_EQ(log.notice_ids(), (std::vector<std::string>{"notice-operation-failed"}));
}

// The entry keeps the description of the change as it was first made: the menu labels
// and both notices name it the same way.
TEST(UndoManager, LabelsAndNoticesKeepTheDescription) {
    test_help::NoticeLog& log = test_help::NoticeLog::install();
    const lib_i18n::UiContext english = lib_i18n::Catalogues::bundled().ui("en-GB");
    const ModelHandle model = test_help::model_named("");
    const test_help::Journal journal = test_help::new_journal();
    UndoManager history;
    EXPECT_EQ(history.undo_label_for(english), "Undo");
    EXPECT_EQ(history.redo_label_for(english), "Redo");

    ASSERT_TRUE(history.perform(renaming("", "Tower"), model, kUser));
    const std::string undo_label = history.undo_label_for(english);
    // The inserted label keeps its isolation marks.
    EXPECT_EQ(undo_label, "Undo \u2068Update project name\u2069");
    ASSERT_TRUE(history.undo(model, kUser));
    EXPECT_EQ(history.undo_label_for(english), "Undo");
    EXPECT_EQ(history.redo_label_for(english), "Redo \u2068Update project name\u2069");
    ASSERT_TRUE(history.redo(model, kUser));
    EXPECT_EQ(history.undo_label_for(english), undo_label);

    // A description with arguments: both notices carry the message and its arguments.
    log.clear();
    ASSERT_TRUE(history.perform(TagCmd::add("S1", journal), model, kUser));
    ASSERT_TRUE(history.undo(model, kUser));
    ASSERT_TRUE(history.redo(model, kUser));
    const auto notices = log.notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].notice.message_id, "notice-change-reverted");
    EXPECT_EQ(notices[1].notice.message_id, "notice-change-reapplied");
    for (const auto& raised : notices) {
        EXPECT_EQ(raised.level, lib_utils::log::Level::Info);
        EXPECT_EQ(raised.notice.message_arguments,
                  (std::vector<std::pair<std::string, std::string>>{{"description", "history-update-project-name"}}));
        EXPECT_EQ(raised.notice.arguments, (std::vector<std::pair<std::string, std::string>>{{"name", "S1"}}));
    }
}

TEST(UndoManager, ClearEmptiesBothHistoriesAndLeavesTheModel) {
    const ModelHandle model = test_help::model_named("");
    UndoManager history;
    ASSERT_TRUE(history.perform(renaming("", "A"), model, kUser));
    ASSERT_TRUE(history.perform(renaming("A", "B"), model, kUser));
    ASSERT_TRUE(history.undo(model, kUser));
    history.clear();
    EXPECT_TRUE(history.undo_stack().empty());
    EXPECT_TRUE(history.redo_stack().empty());
    EXPECT_EQ(model.read()->name, "A");
    // Nothing is left to undo or redo.
    ASSERT_TRUE(history.undo(model, kUser));
    ASSERT_TRUE(history.redo(model, kUser));
    EXPECT_EQ(model.read()->name, "A");
}

TEST(UndoManager, TellsWhetherTheNextStepChangesTheMeasurementUnits) {
    const ModelHandle model = test_help::model_named("");
    UndoManager history;
    EXPECT_FALSE(history.undo_changes_measurement_units(*model.read()));
    EXPECT_FALSE(history.redo_changes_measurement_units(*model.read()));

    // A presentation in other units: its undo would set the units back.
    lib_model::project_presentation::ProjectPresentation imperial = model.read()->presentation;
    imperial.walking_distance_unit = lib_model::project_presentation::WalkingDistanceUnit::Feet;
    ASSERT_TRUE(history.perform(boxed(ModelCmd{ModelCmd::SetProjectPresentation{imperial}}), model, kUser));
    EXPECT_TRUE(history.undo_changes_measurement_units(*model.read()));
    ASSERT_TRUE(history.undo(model, kUser));
    EXPECT_FALSE(history.undo_changes_measurement_units(*model.read()));
    EXPECT_TRUE(history.redo_changes_measurement_units(*model.read()));

    // A presentation that keeps the units.
    const lib_model::project_presentation::ProjectPresentation current = model.read()->presentation;
    ASSERT_TRUE(history.perform(boxed(ModelCmd{ModelCmd::SetProjectPresentation{current}}), model, kUser));
    EXPECT_FALSE(history.undo_changes_measurement_units(*model.read()));
}

}  // namespace undo_manager_test
