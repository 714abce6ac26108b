// Level commands and the model setters: refusals that leave the project untouched,
// what is announced, descriptions, and the level copy's undo and redo.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json_text_helpers.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace level_commands_test {

using namespace lib_model::commands;
using lib_model::commands::level::LevelCmd;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::model::signtype_description;
using lib_model::level::levels::LevelDestinationCloneOptions;
using lib_model::level::levels::LevelDestinationHandling;
using lib_model::level::levels::LevelPrototype;
using lib_model::messenger::Msg;

namespace {

// Automatic updating off: edits only mark the sign messages outdated (the refresh
// policies and the regeneration job have tests of their own).
const UserSettings kUser{.auto_update_sign_msgs = false};

// Tests compare this text before and after a refusal. Equal texts show that nothing in the stored
// form moved; state that is not stored has to be checked separately.
std::string stored(const ModelHandle& handle) { return json_text::write(*handle.read()); }

// The default settings keep automatic updating off. A test that wants the regeneration job to run
// passes its own settings.
ExecuteResult run(LevelCmd::Kind kind, const ModelHandle& handle, const UserSettings& user = kUser) {
    return boxed(LevelCmd{std::move(kind)})->execute(handle, user);
}

// The names of the messages announced since the last call: a marker is announced
// last and everything before it is collected.
std::vector<std::string_view> announced(model_fixture::Listener& listener, const ModelHandle& handle) {
    // The marker has to be a message that the commands under test do not announce themselves, or
    // the list would be cut short at that point. Calling this also drains the listener, so a test
    // can discard earlier notices by ignoring the result.
    handle.read()->messenger.announce(Msg{Msg::LevelViewportCloseRequested{}});
    std::vector<std::string_view> names;
    for (;;) {
        const auto got = listener.take(1);
        // An empty result means that no further message arrived, so the loop ends even if the
        // marker was not seen.
        if (got.empty()) return names;
        for (const Msg& msg : got) {
            if (msg.is<Msg::LevelViewportCloseRequested>()) return names;
            // The views refer to the static name of each message type, so they outlive the message
            // they were read from.
            names.push_back(std::visit([](const auto& m) { return std::decay_t<decltype(m)>::kName; }, msg.kind));
        }
    }
}

LevelPrototype prototype(std::string code, float elevation) {
    LevelPrototype p;
    p.code = std::move(code);
    p.ms_elevation = elevation;
    p.ms_rect = lib_geometry::Rect{{0.0f, 0.0f}, {50.0f, 30.0f}};
    return p;
}

// The ground level with a decision point carrying a sign.
struct SignedGround {
    // The sign on point a carries a single message on face 0, which is why a restored level must
    // bring the message count back to exactly 1.
    model_fixture::SmallModel m;
    lib_model::SignKey sign;
    SignedGround() {
        const auto a = m.point({1.0f, 2.0f});
        const auto b = m.point({5.0f, 2.0f}, lib_model::path::PathPointKind::PathPoint);
        m.join(a, b);
        sign = m.sign(a, m.single);
        (void)m.manual_message({sign, 0});
    }
};

}  // namespace

TEST(LevelCmd, DeletingTheOnlyLevelChangesNothing) {
    model_fixture::SmallModel m;
    (void)m.model.levels.remove(m.upper);
    (void)m.point({1.0f, 1.0f});
    const ModelHandle handle(std::move(m.model));
    const std::string before = stored(handle);
    auto done = run(LevelCmd::Remove{m.ground, std::nullopt}, handle);
    // The point added to the ground level gives a removal something to destroy. The unchanged text
    // below shows that the refusal comes before any content is taken out, or that it is put back.
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message,
              "At least one level is required in the model. This level is the last one and can't be deleted.");
    EXPECT_EQ(stored(handle), before);
}

TEST(LevelCmd, DeleteAndRestoreAnnounceTheLevelAndItsSigns) {
    SignedGround g;
    // The listener is attached while the model is still at hand, before it moves into the handle,
    // so it hears everything the command announces.
    model_fixture::Listener listener(g.m.model);
    const ModelHandle handle(std::move(g.m.model));
    auto done = run(LevelCmd::Remove{g.m.ground, std::nullopt}, handle);
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(done->description.label(), "Delete level L0");
    // The sign's removal gets no notice of its own: it is covered by LevelDeleted and the single
    // notice about message texts.
    EXPECT_EQ(announced(listener, handle), (std::vector<std::string_view>{"LevelDeleted", "SignMsgTextSourceUpdated"}));
    EXPECT_TRUE(handle.read()->sign_messages.empty());

    // With automatic updating on, the restore's batch hands every sign to the regeneration
    // job when it closes; the job announces what the batch owed after the regeneration.
    auto undone = done->inverse->execute(handle, UserSettings{});
    ASSERT_TRUE(undone) << undone.error().message;
    // The undo carries the label of the command it reverses, not one about creating a level.
    EXPECT_EQ(undone->description.label(), "Delete level L0");
    // The watch is taken in a statement of its own, so the read access to the model ends here.
    // Holding it during the wait could block the job that has to write the regenerated messages.
    const auto watch = handle.read()->debouncer->worker_watch();
    ASSERT_TRUE(watch.wait_until_no_worker_runs(std::chrono::seconds(60)));
    // The order matters: the level comes back before its sign, the model enters and leaves a state
    // around the regeneration, and the text notice comes last, when the messages are up to date.
    EXPECT_EQ(announced(listener, handle),
              (std::vector<std::string_view>{"LevelCreated", "SignCreated", "ModelEnteredState", "ModelExitedState",
                                             "SignMsgTextSourceUpdated"}));
    EXPECT_EQ(handle.read()->sign_messages.size(), 1u);
    // The batch that the restore opened for itself must be closed again, or later edits would keep
    // deferring their notices.
    EXPECT_EQ(handle.read()->signmsg_batch.read()->depth, 0u);
}

TEST(LevelCmd, RestoreInsideAnOpenBatchOwesTheRefreshToTheBatch) {
    SignedGround g;
    model_fixture::Listener listener(g.m.model);
    const ModelHandle handle(std::move(g.m.model));
    auto done = run(LevelCmd::Remove{g.m.ground, std::nullopt}, handle);
    ASSERT_TRUE(done);
    (void)announced(listener, handle);
    // This outer batch is still open when the restore runs, so the end of the restore must not
    // settle what is owed.
    open_signmsg_batch(handle);
    ASSERT_TRUE(done->inverse->execute(handle, kUser));
    EXPECT_EQ(announced(listener, handle), (std::vector<std::string_view>{"LevelCreated", "SignCreated"}));
    // The flag is the debt: the level and the sign were announced at once, while the text notice
    // is only recorded. Finishing the batch below pays it with one announcement.
    EXPECT_TRUE(handle.read()->signmsg_batch.read()->text_source_updated);
    ASSERT_TRUE(finish_signmsg_batch(handle, kUser));
    EXPECT_EQ(announced(listener, handle), (std::vector<std::string_view>{"SignMsgTextSourceUpdated"}));
}

TEST(LevelCmd, RefusalsNameTheirCauseAndChangeNothing) {
    model_fixture::SmallModel m;
    // With this code blank, L0 is the one code left in use. The update to L0 at 9 therefore
    // collides by code with the ground level, and the insert of L9 at 4 collides by elevation
    // alone.
    m.model.levels.find_mut(m.upper)->code = "";
    const ModelHandle handle(std::move(m.model));
    const std::string before = stored(handle);
    const lib_model::LevelKey missing = lib_model::LevelKey::new_v4();
    struct Case {
        LevelCmd::Kind command;
        std::string error;
    };
    const Case cases[] = {
        {LevelCmd::DrawingCalibration{m.ground, {}, std::nullopt}, "Level drawing not found"},
        {LevelCmd::DrawingCalibration{missing, {}, std::nullopt}, "Level not found"},
        {LevelCmd::DrawingRemove{m.upper, std::nullopt}, "Level drawing not found"},
        {LevelCmd::UpdateFromPrototype{missing, prototype("X", 9.0f), {}, {}}, "Level not found"},
        {LevelCmd::UpdateFromPrototype{m.upper, prototype("L0", 9.0f), {}, {}},
         "Level with the same code or elevation already exists"},
        {LevelCmd::InsertWithPrototype{prototype("L9", 4.0f)}, "Level with the same code or elevation already exists"},
        {LevelCmd::ImportAndCalibrateDrawing{missing, {}, {}, std::nullopt}, "Level not found"},
        {LevelCmd::CopyWithPrototype{missing, prototype("L9", 9.0f), {}},
         fmt::format("Can't copy from level {:?}. Level doesn't exist.", missing)},
    };
    // The cases share one handle and one reference text. That works because a refused command
    // leaves the project as it was, and checking after each case shows which one broke the rule.
    for (const Case& c : cases) {
        auto done = run(c.command, handle);
        ASSERT_FALSE(done) << debug_text(LevelCmd{c.command});
        EXPECT_EQ(done.error().message, c.error);
        EXPECT_EQ(stored(handle), before);
    }
}

TEST(LevelCmd, DescriptionsNameTheLevelOrAQuestionMark) {
    model_fixture::SmallModel m;
    // An empty drawing is enough: the removal needs one to be present, not to have content.
    m.model.levels.find_mut(m.upper)->drawing = lib_model::level::drawing::Drawing{};
    const ModelHandle handle(std::move(m.model));
    auto inserted = run(LevelCmd::InsertWithPrototype{prototype("", 9.0f)}, handle);
    ASSERT_TRUE(inserted);
    // The question mark stands in for a code that is empty, as here, and further down for a level
    // that cannot be found.
    EXPECT_EQ(inserted->description.label(), "Create level ?");
    auto removed = run(LevelCmd::DrawingRemove{m.upper, std::nullopt}, handle);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->description.label(), "Remove level L1 drawing");
    // Putting a drawing back on a level that is gone changes nothing and succeeds.
    const std::string before = stored(handle);
    auto restored = run(LevelCmd::DrawingRemove{lib_model::LevelKey::new_v4(), lib_model::level::drawing::Drawing{}},
                        handle);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->description.label(), "Remove level ? drawing");
    EXPECT_EQ(stored(handle), before);
}

TEST(LevelCmd, FailedImportPutsTheLevelBack) {
    model_fixture::SmallModel m;
    const ModelHandle handle(std::move(m.model));
    const std::string before = stored(handle);
    // No rectangle size: the calibration cannot be made.
    lib_model::level::drawing::CalibrationInput input;
    // The screen rectangle alone is set, so the import gets as far as a calibration that must
    // fail.
    input.ss_c_rect = lib_geometry::Rect{{0.0f, 0.0f}, {10.0f, 10.0f}};
    auto done = run(LevelCmd::ImportAndCalibrateDrawing{m.upper, lib_model::level::drawing::Drawing{}, input, std::nullopt},
                    handle);
    ASSERT_FALSE(done);
    // A failed command hands back no inverse, so the caller could not undo a half-done import. The
    // new drawing must be gone from the upper level by the time the error returns.
    EXPECT_EQ(stored(handle), before);
}

// An undo that cannot take out everything the copy added changes nothing: a clone gone
// from the dictionary, or the copy left as the only level.
TEST(LevelCopyUndoCmd, UndoRefusesWhatItCannotTakeOutAndChangesNothing) {
    struct Case {
        std::string name;
        // This step runs between the copy and its undo and changes the project so that the undo
        // can no longer succeed.
        std::function<void(const ModelHandle&, const model_fixture::SmallModel&, lib_model::DestinationId lift)>
            prepare;
        std::string error_start;
        std::string error_end;
    };
    const std::vector<Case> cases = {
        {"a cloned destination gone",
         [](const ModelHandle& handle, const model_fixture::SmallModel&, lib_model::DestinationId lift) {
             // The write access lasts until the lambda returns, so it is released before the test
             // reads the project again.
             auto project = handle.write();
             auto& destinations = project->destination_dictionary.destinations;
             // Everything except the original destination is erased, which leaves the clone made
             // by the copy missing.
             std::erase_if(destinations, [&](const auto& entry) { return entry.first != lift; });
         },
         "destination ", " not found"},
        {"the copy the only level left",
         [](const ModelHandle& handle, const model_fixture::SmallModel& m, lib_model::DestinationId) {
             // With both original levels gone, the copy is the last level, and the undo would have
             // to delete it. A failed ASSERT in here leaves the lambda only, not the whole test.
             ASSERT_TRUE(run(LevelCmd::Remove{m.ground, std::nullopt}, handle));
             ASSERT_TRUE(run(LevelCmd::Remove{m.upper, std::nullopt}, handle));
         },
         "At least one level is required", "can't be deleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own project because the preparation damages it.
        model_fixture::SmallModel m;
        const auto t = m.point({1.0f, 1.0f}, lib_model::path::PathPointKind::TargetPoint);
        m.join(t, m.point({4.0f, 1.0f}));
        lib_model::dest_dict::model::Destination lift;
        lift.msg = {lib_model::dest_dict::model::MessageAtomMode::Text, "Lift", std::nullopt};
        const auto lift_id = m.model.destination_dictionary_mut().insert_destination(lift);
        // The bound target is what makes the copy clone a destination; the dictionary then holds
        // two entries, the original and its clone.
        ASSERT_TRUE(m.model.set_pathpoint_destination_id(m.id_of(t), lift_id));
        const ModelHandle handle(std::move(m.model));
        LevelDestinationCloneOptions options;
        options.handling = LevelDestinationHandling::CloneDestinations;
        auto copied = run(LevelCmd::CopyWithPrototype{m.ground, prototype("L0c", 9.0f), options}, handle);
        ASSERT_TRUE(copied) << copied.error().message;
        EXPECT_EQ(copied->description.label(), "Copy level L0c");
        ASSERT_EQ(handle.read()->destination_dictionary.destinations.size(), 2u);
        c.prepare(handle, m, lift_id);
        // The reference text is taken after the preparation, because the refused undo must keep
        // the project in that state and not return it to the one before the copy.
        const std::string before = stored(handle);
        auto undone = copied->inverse->execute(handle, kUser);
        ASSERT_FALSE(undone);
        // The message is matched by its start and end because the id in the middle differs from
        // run to run.
        EXPECT_TRUE(undone.error().message.starts_with(c.error_start)) << undone.error().message;
        EXPECT_TRUE(undone.error().message.ends_with(c.error_end)) << undone.error().message;
        EXPECT_EQ(stored(handle), before);
    }
}

TEST(LevelCopyUndoCmd, CopyInsideABatchDefersItsNotices) {
    model_fixture::SmallModel m;
    model_fixture::Listener listener(m.model);
    const ModelHandle handle(std::move(m.model));
    open_signmsg_batch(handle);
    ASSERT_TRUE(run(LevelCmd::CopyWithPrototype{m.ground, prototype("L0c", 9.0f), {}}, handle));
    // The new level is announced at once even inside the batch; the other two notices wait until
    // it finishes. The dictionary notice comes although this ground level has no destination to
    // clone.
    EXPECT_EQ(announced(listener, handle), (std::vector<std::string_view>{"LevelCreated"}));
    ASSERT_TRUE(finish_signmsg_batch(handle, kUser));
    EXPECT_EQ(announced(listener, handle),
              (std::vector<std::string_view>{"DestinationDictionaryChanged", "SignMsgTextSourceUpdated"}));
}

TEST(ModelCmd, DistanceSettersRefuseNonFiniteAndNegativeValues) {
    // The three values need different checks: a test for less than zero catches -1 but lets
    // infinity through, and NaN too, since comparisons with it are false.
    const float bad[] = {-1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (const float value : bad) {
        const ModelCmd commands[] = {
            {ModelCmd::UpdateDefaultGroupDisclosureDistanceM{0.0f, value}},
            {ModelCmd::UpdateDefaultSigningDistanceM{30.0f, value}},
            {ModelCmd::UpdateDefaultDistanceStepM{5.0f, value}},
        };
        for (const ModelCmd& command : commands) {
            // A fresh model for each command keeps one setter's outcome from influencing the next.
            const ModelHandle handle{lib_model::model::Model{}};
            const std::string before = stored(handle);
            auto done = boxed(command)->execute(handle, kUser);
            ASSERT_FALSE(done) << debug_text(command);
            EXPECT_TRUE(done.error().message.ends_with("must be a finite, nonnegative distance"));
            EXPECT_EQ(stored(handle), before);
        }
    }
    // Negative zero is accepted because it compares equal to zero, so a check on the sign bit
    // instead of the value would break this.
    const ModelHandle handle{lib_model::model::Model{}};
    EXPECT_TRUE(boxed(ModelCmd{ModelCmd::UpdateDefaultSigningDistanceM{30.0f, -0.0f}})->execute(handle, kUser));
}

TEST(ModelCmd, LengthUnitChangeAnnouncesTheUnitEvenWhenUnchanged) {
    lib_model::model::Model model;
    model_fixture::Listener listener(model);
    const ModelHandle handle(std::move(model));
    using lib_model::units::LengthUnit;
    const ModelCmd same{ModelCmd::SetLengthUnit{LengthUnit::Meter, LengthUnit::Meter}};
    // The helper reports no change of units, yet the command still succeeds and sends its notice,
    // so listeners cannot take the notice as proof of a change.
    EXPECT_FALSE(changes_measurement_units(same, *handle.read()));
    ASSERT_TRUE(boxed(same)->execute(handle, kUser));
    const auto got = listener.take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Msg{Msg::ModelLengthUnitChanged{LengthUnit::Meter}}));
}

TEST(ModelCmd, DecisionPointSetterFailsOnAMissingPoint) {
    const ModelHandle handle{lib_model::model::Model{}};
    const lib_model::PathPointId missing = lib_model::PathPointId::new_v4();
    // The model is empty, so the lookup of the point fails. The empty list at the end succeeds
    // because it has nothing to look up.
    auto done = boxed(ModelCmd{ModelCmd::SetDecisionPointsOnlyKeepBestRoutePerTarget{{{missing, true, false}}}})
                    ->execute(handle, kUser);
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().message.starts_with("PathPoint with id ")) << done.error().message;
    EXPECT_TRUE(boxed(ModelCmd{ModelCmd::SetDecisionPointsOnlyKeepBestRoutePerTarget{}})->execute(handle, kUser));
}

// A batch whose later item fails takes back the items that ran before it.
TEST(ModelCmd, BatchWithAFailingItemLeavesTheModelAsBefore) {
    model_fixture::SmallModel m;
    m.model.sign_msgs_state_dirty = true;  // the regeneration state is no part of the rollback
    const ModelHandle handle(std::move(m.model));
    const std::string before = stored(handle);
    // The ground level has no drawing, so removing it is the item that gets refused. The rename
    // and the new level L5 at elevation 20 clash with nothing and could succeed on their own.
    std::vector<CompositeItem> items{
        CompositeItem{LevelCmd{LevelCmd::DrawingRemove{m.ground, std::nullopt}}},
        CompositeItem{ModelCmd{ModelCmd::UpdateName{"", "Renamed"}}},
        CompositeItem{LevelCmd{LevelCmd::InsertWithPrototype{prototype("L5", 20.0f)}}},
    };
    const ModelCmd batch{ModelCmd::SelectionBatch{CommandDescription::plain("history-composite-command"),
                                                        lib_utils::Box<std::vector<CompositeItem>>(items)}};
    auto done = boxed(batch)->execute(handle, kUser);
    ASSERT_FALSE(done);
    EXPECT_EQ(stored(handle), before);
    // The failure path must close the message batch too; a depth left above zero would hold back
    // the notices of later commands.
    EXPECT_EQ(handle.read()->signmsg_batch.read()->depth, 0u);
}

TEST(SignTypeCommands, RemovalRefusesAUsedTypeAndItsUndoAnnouncesAnUpdate) {
    SignedGround g;
    model_fixture::Listener listener(g.m.model);
    const ModelHandle handle(std::move(g.m.model));
    // The single type is in use by the sign on the ground level, so its removal is refused; the
    // faceless type below is free.
    auto used = boxed(ModelCmd{ModelCmd::SignTypeRemoved{g.m.single, {}}})->execute(handle, kUser);
    ASSERT_FALSE(used);
    EXPECT_EQ(used.error().message, "SignType is used and can't be removed.");

    // The name is read before the removal, since the type can no longer be looked up afterwards.
    const std::string name = handle.read()->sign_types.get(g.m.faceless)->name_short();
    auto removed = boxed(ModelCmd{ModelCmd::SignTypeRemoved{g.m.faceless, {}}})->execute(handle, kUser);
    ASSERT_TRUE(removed) << removed.error().message;
    EXPECT_EQ(removed->description, signtype_description("history-delete-named-sign-type", name));
    auto undone = removed->inverse->execute(handle, kUser);
    ASSERT_TRUE(undone);
    // The undo's description has the same key but no name, unlike that of the removal.
    EXPECT_EQ(undone->description, signtype_description("history-delete-named-sign-type", std::nullopt));
    // Two notices in total show that the refused removal announced nothing, and that the restored
    // type is reported as an update.
    EXPECT_EQ(announced(listener, handle),
              (std::vector<std::string_view>{"ModelSignTypeRemoved", "ModelSignTypeUpdated"}));
}

TEST(SignTypeCommands, CreateChecksTheCodeIgnoringCase) {
    model_fixture::SmallModel m;
    const std::string taken = m.model.sign_types.get(m.single)->code;
    std::string lower = taken;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const ModelHandle handle(std::move(m.model));
    const std::string before = stored(handle);
    auto done = boxed(ModelCmd{ModelCmd::SignTypeCreate{lib_model::sign::sign_type::SignCategory::Direction, lower,
                                                        lib_model::sign::sign_type::FaceConfiguration::SingleSided,
                                                        {}}})
                    ->execute(handle, kUser);
    ASSERT_FALSE(done);
    EXPECT_EQ(stored(handle), before);
}

}  // namespace level_commands_test
