// The signing-distance defaults: the draft, committed and previous values through a run
// of edits, the Apply counts, and the reload after an undo.
#include "lib_gui/editors/signing_distance_editor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lib_model/dest_dict/destination.hpp"

namespace signing_distance_editor_test {

namespace {

namespace sde = lib_gui::editors;
using sde::ModelCmd;
using sde::SigningDistanceDefaults;
using sde::SigningDistanceSelection;
using lib_model::DestinationId;

// Builds the baseline the tests hard-code: a default of 10 m with auto-enable on. Each entry
// becomes one destination, and an empty optional gives a destination without a distance. The map
// is keyed by the id, so a fresh id per entry keeps equal distances as separate destinations, and
// the count for All equals the number of entries.
lib_model::model::Model model_with(std::initializer_list<std::optional<float>> distances) {
    lib_model::model::Model model;
    model.default_signing_distance_m = 10.0f;
    model.auto_enable_signing_distance = true;
    for (const auto& distance : distances) {
        lib_model::dest_dict::model::Destination d;
        d.id = DestinationId::new_v4();
        d.signing_distance_m = distance;
        model.destination_dictionary_mut().destinations.emplace(d.id, d);
    }
    return model;
}

TEST(SigningDistanceDefaults, ARunOfEditsKeepsItsPreviousDefaultUntilAnApply) {
    // The four entries tell the selections apart against the previous default of 10: 10.04 still
    // matches, 12 is enabled but does not match, and the empty one counts only under All.
    const auto model = model_with({10.0f, 10.04f, 12.0f, std::nullopt});
    auto editor = sde::SigningDistanceEditor::from_model(model);
    EXPECT_FALSE(editor.change_pending());

    struct Step {
        float distance;
        bool apply;
        // Empty for the Apply step, which sends no default command; only the edit branch
        // dereferences it.
        std::optional<float> before;  // the "before" of the default's command
        float previous;
    };
    // 10 → 15 → 20 → Apply → 25: the Apply ends the run, 20 starts the next.
    const Step steps[] = {{15.0f, false, 10.0f, 10.0f}, {20.0f, false, 15.0f, 10.0f}, {20.0f, true, std::nullopt, 10.0f},
                          {25.0f, false, 20.0f, 20.0f}};
    // The model is const and stays at 10 through the whole run, so the "before" of 15 in the
    // second step can only come from the value the editor itself committed last.
    for (const Step& s : steps) {
        if (s.apply) {
            EXPECT_EQ(editor.apply_count(model, SigningDistanceSelection::Matching), 2u);  // 10 and 10.04
            EXPECT_EQ(editor.apply_count(model, SigningDistanceSelection::Enabled), 3u);
            EXPECT_EQ(editor.apply_count(model, SigningDistanceSelection::All), 4u);
            // Matching goes by the previous default of 10, not by the draft of 20, which is why
            // the run has to remember where it started.
            const auto commands = editor.apply(model, SigningDistanceSelection::Matching);
            ASSERT_EQ(commands.size(), 1u);  // the default was sent already: only the batch
            EXPECT_TRUE(commands[0].is<ModelCmd::DestinationDictionaryBatch>());
            EXPECT_TRUE(editor.applied);
        } else {
            ASSERT_TRUE(editor.edit_distance(s.distance));
            const auto commands = editor.commit_commands();
            ASSERT_EQ(commands.size(), 1u);
            const auto* update = commands[0].get_if<ModelCmd::UpdateDefaultSigningDistanceM>();
            ASSERT_NE(update, nullptr);
            EXPECT_EQ(update->before, *s.before);
            EXPECT_EQ(update->after, s.distance);
        }
        ASSERT_TRUE(editor.previous);
        // Apply leaves the previous value at 10. It moves to 20 only when the next edit, to 25,
        // starts a new run.
        EXPECT_EQ(editor.previous->distance_m, s.previous);
    }
}

TEST(SigningDistanceDefaults, ChangingBackEndsThePendingChangeAndNegativeBecomesZero) {
    const auto model = model_with({});
    auto editor = sde::SigningDistanceEditor::from_model(model);
    EXPECT_TRUE(editor.edit_distance(15.0f));
    EXPECT_TRUE(editor.change_pending());
    EXPECT_TRUE(editor.edit_distance(10.0f));
    // The draft is back at the 10 it started from, so nothing is pending although two edits were
    // made.
    EXPECT_FALSE(editor.change_pending());
    EXPECT_TRUE(editor.edit_distance(-3.0f));
    EXPECT_EQ(editor.draft_distance_m, 0.0f);
    // The flag is already on, so setting it again reports no change; the next line turns it off
    // and does.
    EXPECT_FALSE(editor.edit_auto_enable(true));
    EXPECT_TRUE(editor.edit_auto_enable(false));
    const auto commands = editor.commit_commands();
    // The three distance edits collapse into one command, since only a commit sends anything. The
    // distance command comes first, then the flag.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_TRUE(commands[0].is<ModelCmd::UpdateDefaultSigningDistanceM>());
    EXPECT_EQ(commands[1], (ModelCmd{ModelCmd::UpdateAutoEnableSigningDistance{true, false}}));
    // The first commit made the drafts the committed values, so a second one finds no difference
    // to send.
    EXPECT_TRUE(editor.commit_commands().empty());
}

TEST(SigningDistanceDefaults, WithNeitherBoxTickedEveryCountIsZeroAndApplySendsNothing) {
    const auto model = model_with({10.0f, std::nullopt});
    auto editor = sde::SigningDistanceEditor::from_model(model);
    // Leaves a change pending and uncommitted, so the zeros below come from the cleared flag, and
    // the empty Apply shows that the default's own command is held back too.
    ASSERT_TRUE(editor.edit_distance(15.0f));
    editor.apply_to_destinations = false;
    for (const auto selection :
         {SigningDistanceSelection::All, SigningDistanceSelection::Enabled, SigningDistanceSelection::Matching}) {
        EXPECT_EQ(editor.apply_count(model, selection), 0u);
        EXPECT_TRUE(editor.apply(model, selection).empty());
    }
}

TEST(SigningDistanceDefaults, AnUndoReloadsFromTheModelSoNoCommandCarriesAStaleBefore) {
    auto model = model_with({});
    auto editor = sde::SigningDistanceEditor::from_model(model);
    ASSERT_TRUE(editor.edit_distance(15.0f));
    (void)editor.commit_commands();
    // Before the command reaches the model, and when it arrives: nothing reloads.
    editor.follow(model);
    model.default_signing_distance_m = 15.0f;
    // The model has caught up with the value the editor sent, so this must count as an echo and
    // leave the pending change alone.
    editor.follow(model);
    EXPECT_EQ(editor.draft_distance_m, 15.0f);
    EXPECT_TRUE(editor.change_pending());
    // The undo puts 10 back.
    model.default_signing_distance_m = 10.0f;
    // The model showed the same 10 at the first look and nothing reloaded. The difference is that
    // 15 has arrived since, so comparing the model with the committed value alone could not tell
    // the two looks apart.
    editor.follow(model);
    EXPECT_EQ(editor.draft_distance_m, 10.0f);
    EXPECT_EQ(editor.committed_distance_m, 10.0f);
    EXPECT_FALSE(editor.previous);
    EXPECT_FALSE(editor.change_pending());
    ASSERT_TRUE(editor.edit_distance(12.0f));
    const auto commands = editor.commit_commands();
    ASSERT_EQ(commands.size(), 1u);
    // A "before" of 15 here would mean the editor had kept its own value across the undo.
    EXPECT_EQ(commands[0], (ModelCmd{ModelCmd::UpdateDefaultSigningDistanceM{10.0f, 12.0f}}));
}

// What the model shows after the editor sent both defaults (15 m, off) from (10 m, on):
// which looks reload the block.
TEST(SigningDistanceDefaults, FollowingTheModelReloadsOnlyChangesMadeElsewhere) {
    // One state of the model as the editor sees it; the looks of a case run in order on the same
    // editor, so each depends on the ones before it.
    struct Look {
        float distance_m;
        bool auto_enable;
        bool reloads;
    };
    struct Case {
        std::string name;
        std::vector<Look> looks;
    };
    const float nan = std::nanf("");
    // The distance and the flag may arrive in either order, so a look with one old and one new
    // value, such as 10 m with the flag off, is still no outside change. NaN differs from itself,
    // so a plain comparison would see a new value at each look.
    const std::vector<Case> cases{
        {"both commands arriving one by one", {{15.0f, true, false}, {15.0f, false, false}}},
        {"the flag arriving first", {{10.0f, false, false}, {15.0f, false, false}}},
        {"another distance set elsewhere", {{15.0f, false, false}, {20.0f, false, true}}},
        {"the flag undone", {{15.0f, false, false}, {15.0f, true, true}}},
        {"a NaN default reloads once", {{nan, false, true}, {nan, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = model_with({});
        auto editor = sde::SigningDistanceEditor::from_model(model);
        ASSERT_TRUE(editor.edit_distance(15.0f));
        ASSERT_TRUE(editor.edit_auto_enable(false));
        ASSERT_EQ(editor.commit_commands().size(), 2u);
        for (const Look& look : c.looks) {
            model.default_signing_distance_m = look.distance_m;
            model.auto_enable_signing_distance = look.auto_enable;
            // A reload clears the previous value, while a look that is only an echo must leave it
            // as it was.
            const auto before = editor.previous;
            editor.follow(model);
            if (look.reloads) {
                EXPECT_FALSE(editor.previous);
                // NaN never equals NaN, so the two sides are first compared for being NaN and by
                // value only when the model holds a number.
                EXPECT_EQ(std::isnan(editor.draft_distance_m), std::isnan(look.distance_m));
                if (!std::isnan(look.distance_m)) {
                    EXPECT_EQ(editor.draft_distance_m, look.distance_m);
                }
                EXPECT_EQ(editor.draft_auto_enable, look.auto_enable);
            } else {
                EXPECT_EQ(editor.previous, before);
            }
        }
    }
}

// The kept counts follow the model's revision and the pending change: a new revision or
// another draft counts again, an unchanged frame reuses the count.
TEST(SigningDistanceDefaults, KeptApplyCountsFollowTheRevisionAndTheChange) {
    auto model = model_with({10.0f, 12.0f, std::nullopt});
    auto editor = sde::SigningDistanceEditor::from_model(model);
    ASSERT_TRUE(editor.edit_distance(15.0f));
    (void)editor.commit_commands();
    struct Step {
        const char* name;
        std::function<void()> act;
        std::uint64_t revision;
        std::size_t matching;
        std::size_t all;
    };
    // The steps build on each other: the replaced model and the box setting carry over. The second
    // step has two destinations at 10 and four in all, yet expects the old 1 and 3 until revision
    // 2 gives 2 and 4. Clearing the box changes the counts within revision 2, so the revision
    // alone cannot decide whether a count is reused.
    const Step steps[] = {
        {"first count", [] {}, 1, 1, 3},
        // A destination joins without a new revision: the kept count stays.
        {"same revision", [&] { model = model_with({10.0f, 10.0f, 12.0f, std::nullopt}); }, 1, 1, 3},
        {"new revision", [] {}, 2, 2, 4},
        {"another selection of boxes", [&] { editor.apply_to_destinations = false; }, 2, 0, 0},
        {"back again", [&] { editor.apply_to_destinations = true; }, 2, 2, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Both selections are asked in turn at the same revision, so a count kept for Matching
        // must not be returned for All.
        EXPECT_EQ(editor.apply_count_cached(model, step.revision, SigningDistanceSelection::Matching), step.matching);
        EXPECT_EQ(editor.apply_count_cached(model, step.revision, SigningDistanceSelection::All), step.all);
    }
}

}  // namespace

}  // namespace signing_distance_editor_test
