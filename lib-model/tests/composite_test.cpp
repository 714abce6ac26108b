// Composite and multi commands: the order in which their commands run, their inverses,
// and taking back a step that fails part-way.

#include <gtest/gtest.h>

#include <vector>

#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/composite.hpp"
#include "lib_model/commands/multi.hpp"
#include "tag_command.hpp"

namespace composite_test {

using namespace lib_model::commands;
using lib_model::commands::model::ModelCmd;
using lib_model::units::LengthUnit;
using test_help::Journal;
using test_help::TagCmd;

namespace {

const UserSettings kUser{};

// The boxes keep the order of the names. Since a composite runs its list from the end, the last
// name given is the first to run. All commands write to the one journal passed in, so its entries
// show their order relative to each other.
std::vector<UndoableBox> tags(const Journal& journal, std::initializer_list<const char*> names) {
    std::vector<UndoableBox> out;
    for (const char* name : names) out.push_back(TagCmd::add(name, journal));
    return out;
}

// The name is returned by value, so nothing obtained through read() is still held when the next
// command executes on the model.
std::string name_of(const ModelHandle& model) { return model.read()->name; }

}  // namespace

// Two records are checked side by side: the journal gives the order in which commands ran, and the
// model's name gives their effect, since each tag is appended to it. C, B, A in that order
// therefore leaves "CBA".
TEST(CompositeCmd, RunsLastToFirstAndItsInverseRevertsTheLastChangeFirst) {
    const Journal journal = test_help::new_journal();
    const ModelHandle model = test_help::model_named("");
    const CompositeCmd composite(tags(journal, {"A", "B", "C"}));

    ExecuteResult done = composite.execute(model, kUser);
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(*journal, (std::vector<std::string>{"+C", "+B", "+A"}));
    EXPECT_EQ(name_of(model), "CBA");
    // Only the composite's own description reaches the history.
    EXPECT_EQ(done->description, CommandDescription::plain("history-composite-command"));
    // The inverse lists the reverting commands in the order the originals ran, C first. As it too
    // runs from its end, it starts with -A, the revert of the change made last.
    EXPECT_EQ(done->inverse->debug_text(), "CompositeCmd [-C, -B, -A]");
    EXPECT_TRUE(done->inverse->is_multi_step());

    // Without clearing, the entries of the first run would stand in front of those of the undo in
    // the comparison below.
    journal->clear();
    ExecuteResult undone = done->inverse->execute(model, kUser);
    ASSERT_TRUE(undone) << undone.error().message;
    EXPECT_EQ(*journal, (std::vector<std::string>{"-A", "-B", "-C"}));
    EXPECT_EQ(name_of(model), "");
    // The undo ran -A, -B, -C, so its own inverse lists +A, +B, +C and starts with +C, as the
    // first run did.
    EXPECT_EQ(undone->inverse->debug_text(), "CompositeCmd [+A, +B, +C]");

    // Redo: the inverse of the inverse makes the change again.
    ASSERT_TRUE(undone->inverse->execute(model, kUser));
    EXPECT_EQ(name_of(model), "CBA");
}

// An empty list is a success, not an error, and it still yields an inverse, so a caller can undo
// it like any other command.
TEST(CompositeCmd, EmptyCompositeSucceedsAndChangesNothing) {
    const ModelHandle model = test_help::model_named("kept");
    ExecuteResult done = CompositeCmd().execute(model, kUser);
    ASSERT_TRUE(done);
    EXPECT_EQ(name_of(model), "kept");
    EXPECT_EQ(done->inverse->debug_text(), "CompositeCmd []");
    EXPECT_EQ(done->description.label(), "Composite Command");
}

// A step that fails part-way takes back what it did, in reverse order, and returns the
// failing command's error unchanged; the commands not reached do not run.
TEST(CompositeCmd, FailurePartWayRevertsTheStepsAlreadyMade) {
    // A failing command writes its "+" entry but gets no "-" entry, because it made no change to
    // revert. With C failing (index 2), D has run before it, so the journal reads +D, +C, -D,
    // while B and A leave no entry.
    struct Case {
        const char* name;
        std::size_t failing;  // index in the list (the list runs from its end)
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"first to run fails", 3, {"+D"}},
        {"second to run fails", 2, {"+D", "+C", "-D"}},
        {"last to run fails", 0, {"+D", "+C", "+B", "+A", "-B", "-C", "-D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Journal journal = test_help::new_journal();
        const ModelHandle model = test_help::model_named("x");
        std::vector<UndoableBox> commands;
        const char* names[] = {"A", "B", "C", "D"};
        for (std::size_t i = 0; i < 4; ++i) {
            commands.push_back(i == c.failing ? TagCmd::failing(names[i], journal) : TagCmd::add(names[i], journal));
        }
        ExecuteResult done = CompositeCmd(std::move(commands)).execute(model, kUser);
        ASSERT_FALSE(done);
        // When the revert succeeds, the message is that of the failing command alone, with no hint
        // of the composite around it.
        EXPECT_EQ(done.error().message, fmt::format("+{} failed", names[c.failing]));
        EXPECT_EQ(*journal, c.runs);
        // Tags were added to "x" before the failure in two of the three cases, so this shows that
        // the revert removed just those and kept the name found at the start.
        EXPECT_EQ(name_of(model), "x");
    }
}

// Z runs first, then the inner composite (b before a), and F fails last. For the outer composite
// the inner one is a single finished step, so its inverse reverts a and b together before Z is
// reverted.
TEST(CompositeCmd, NestedCompositesRevertAsAWhole) {
    const Journal journal = test_help::new_journal();
    const ModelHandle model = test_help::model_named("");
    std::vector<UndoableBox> inner = tags(journal, {"a", "b"});
    std::vector<UndoableBox> outer;
    outer.push_back(TagCmd::failing("F", journal));
    outer.push_back(std::make_unique<CompositeCmd>(std::move(inner)));
    outer.push_back(TagCmd::add("Z", journal));
    ExecuteResult done = CompositeCmd(std::move(outer)).execute(model, kUser);
    ASSERT_FALSE(done);
    EXPECT_EQ(*journal, (std::vector<std::string>{"+Z", "+b", "+a", "+F", "-a", "-b", "-Z"}));
    EXPECT_EQ(name_of(model), "");
}

// When taking back fails too, the error says so and the model stays as the failing step
// left it (the partial revert is itself taken back).
TEST(CompositeCmd, FailingRevertIsReported) {
    const Journal journal = test_help::new_journal();
    const ModelHandle model = test_help::model_named("");
    std::vector<UndoableBox> commands;
    commands.push_back(TagCmd::failing("F", journal));
    // Run order is A, B, F. B's inverse is the first one the revert tries, and it fails before A
    // is touched, so both tags stay and the name is "AB".
    commands.push_back(TagCmd::add("B", journal, TagCmd::Options{.inverse_fails = true}));
    commands.push_back(TagCmd::add("A", journal));
    ExecuteResult done = CompositeCmd(std::move(commands)).execute(model, kUser);
    ASSERT_FALSE(done);
    // The message joins both errors, the original failure first, so the cause is not hidden by the
    // failed revert.
    EXPECT_EQ(done.error().message, "+F failed; reverting the steps already made failed too: -B failed");
    EXPECT_EQ(name_of(model), "AB");
}

TEST(CompositeCmd, ChangesMeasurementUnitsWhenAnyCommandDoes) {
    const Journal journal = test_help::new_journal();
    const lib_model::model::Model project;
    EXPECT_FALSE(CompositeCmd().changes_measurement_units(project));
    EXPECT_FALSE(CompositeCmd(tags(journal, {"A", "B"})).changes_measurement_units(project));
    // A command that leaves the units alone stands beside one that changes them: a single such
    // command is enough for the whole composite.
    std::vector<UndoableBox> commands = tags(journal, {"A"});
    commands.push_back(TagCmd::add("U", journal, TagCmd::Options{.changes_units = true}));
    EXPECT_TRUE(CompositeCmd(std::move(commands)).changes_measurement_units(project));
}

TEST(MultiCmd, ItemsRunLastToFirstWithTheMultiDescription) {
    const ModelHandle model = test_help::model_named("");
    // An item carries both names, and its inverse swaps them. X runs while the name is "Y", yet
    // its inverse is UpdateName("X", ""): it goes back to the carried name, not to the one found.
    const auto rename = [](const char* before, const char* after) {
        return CompositeItem{ModelCmd{ModelCmd::UpdateName{before, after}}};
    };
    // Listed X then Y: Y runs first, so X's name is the one that stays.
    const MultiCmd described{{rename("", "X"), rename("", "Y")},
                             CommandDescription::plain("history-set-metric-measurements")};
    ExecuteResult done = boxed(described)->execute(model, kUser);
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(name_of(model), "X");
    EXPECT_EQ(done->description, CommandDescription::plain("history-set-metric-measurements"));
    EXPECT_EQ(done->inverse->debug_text(), R"(CompositeCmd [UpdateName("Y", ""), UpdateName("X", "")])");
    ASSERT_TRUE(done->inverse->execute(model, kUser));
    EXPECT_EQ(name_of(model), "");

    // Without a description of its own, a multi command falls back to the one composites use.
    const MultiCmd plain{{rename("", "X")}, std::nullopt};
    ExecuteResult plain_done = boxed(plain)->execute(model, kUser);
    ASSERT_TRUE(plain_done);
    EXPECT_EQ(plain_done->description, CommandDescription::plain("history-composite-command"));

    ExecuteResult empty = boxed(MultiCmd{})->execute(model, kUser);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->inverse->debug_text(), "CompositeCmd []");
    // The answer does not depend on the number of items: an empty multi command also counts as
    // multi-step.
    EXPECT_TRUE(boxed(MultiCmd{})->is_multi_step());
}

TEST(MultiCmd, AFailingItemTakesBackTheItemsThatRanBeforeIt) {
    const ModelHandle model = test_help::model_named("Before");
    lib_model::sign_enumeration::SignEnumerationSettings invalid;
    // A negative distance makes the enumeration command fail when it executes, which is after the
    // rename has already changed the model.
    invalid.nearby_m = -1.0f;
    // The rename runs first (it is listed last), then the invalid enumeration fails.
    const MultiCmd multi{{CompositeItem{ModelCmd{ModelCmd::SetSignEnumeration{invalid}}},
                          CompositeItem{ModelCmd{ModelCmd::UpdateName{"Before", "After"}}}},
                         std::nullopt};
    ExecuteResult done = boxed(multi)->execute(model, kUser);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message, "Nearby must be a finite, nonnegative distance");
    EXPECT_EQ(name_of(model), "Before");
}

TEST(MultiCmd, ChangesMeasurementUnitsAsItsModelItemsDo) {
    lib_model::model::Model project;
    // The project and the commands' previous unit are both Meter, so a command to Meter changes
    // nothing and only one to Foot counts.
    project.length_unit = LengthUnit::Meter;
    const CompositeItem point{lib_model::commands::path_point::PathPointCmd{
        lib_model::commands::path_point::PathPointCmd::PathPointSetName{{}, "", "P"}}};
    const auto unit = [](LengthUnit to) {
        return CompositeItem{ModelCmd{ModelCmd::SetLengthUnit{LengthUnit::Meter, to}}};
    };
    // The question is put to the boxed command and answered without executing it, so one project
    // serves all the cases.
    const auto answer = [&](const MultiCmd& multi) { return boxed(multi)->changes_measurement_units(project); };
    EXPECT_FALSE(answer(MultiCmd{}));
    EXPECT_FALSE(answer(MultiCmd{{point, unit(LengthUnit::Meter)}, std::nullopt}));
    EXPECT_TRUE(answer(MultiCmd{{point, unit(LengthUnit::Foot)}, std::nullopt}));

    // Inside a dictionary batch the model item counts; inside a selection batch never.
    const CommandDescription description = CommandDescription::plain("history-delete-selection");
    const auto dictionary_batch = CompositeItem{ModelCmd{ModelCmd::DestinationDictionaryBatch{
        description, lib_utils::Box(std::vector<CompositeItem>{point, unit(LengthUnit::Foot)})}}};
    // The same Foot item that makes the dictionary batch answer true is used here, so the
    // different answer comes from the kind of batch alone.
    const auto selection_batch = CompositeItem{ModelCmd{
        ModelCmd::SelectionBatch{description, lib_utils::Box(std::vector<CompositeItem>{unit(LengthUnit::Foot)})}}};
    EXPECT_TRUE(answer(MultiCmd{{dictionary_batch}, std::nullopt}));
    EXPECT_FALSE(answer(MultiCmd{{selection_batch}, std::nullopt}));
}

}  // namespace composite_test
