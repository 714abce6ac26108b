// Model commands as commands: the project-field and default setters with their inverses,
// the batches that run inside a sign-message batch, the live model batch, and the
// sign-message batch brackets themselves.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "lib_model/bus/messenger.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/commands/undo_manager.hpp"
#include "lib_utils/channel.hpp"
#include "tag_command.hpp"

namespace model_commands_test {

using namespace lib_model::commands;
using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Messenger;
using lib_model::messenger::Msg;
using lib_model::messenger::MsgDispatcher;
using lib_model::model::Model;
using lib_model::text_render::UniversalFallbackFont;

namespace {

// Automatic updating off: edits only mark the sign messages outdated (the refresh
// policies and the regeneration job have tests of their own).
const UserSettings kUser{.auto_update_sign_msgs = false};

// Executes the command directly, with no UndoManager, so the caller receives the inverse in the
// result and nothing is recorded for undo.
ExecuteResult run(const ModelCmd& command, const ModelHandle& model) { return boxed(command)->execute(model, kUser); }

// Goes through the model and then the batch state. What the two read() calls return are
// temporaries that end with the return statement, so a caller can write to either straight
// afterwards.
std::size_t batch_depth(const ModelHandle& model) { return model.read()->signmsg_batch.read()->depth; }

// Notes the sign-message batch depth at each execution.
class DepthProbe final : public Undoable {
public:
    explicit DepthProbe(std::shared_ptr<std::vector<std::size_t>> seen) : seen_(std::move(seen)) {}
    // Records the depth, then returns as its inverse another probe that writes to the same vector.
    // Executing the inverse therefore appends to the same record, and one vector shows the depths
    // of both runs in order.
    ExecuteResult execute(ModelHandle model, const UserSettings&) const override {
        seen_->push_back(batch_depth(model));
        return Executed{std::make_unique<DepthProbe>(seen_), CommandDescription::plain("history-composite-command")};
    }
    std::string debug_text() const override { return "DepthProbe"; }

private:
    // Shared because the probe and its inverse are separate objects with one record. The pointer
    // also lets the const execute() append to the vector.
    std::shared_ptr<std::vector<std::size_t>> seen_;
};

}  // namespace

// Each setter applies the new value, whatever the model held, and its inverse carries the
// pair exchanged.
TEST(ModelCmd, SettersApplyTheNewValueAndTheirInverseTheOld) {
    using M = lib_model::dest_dict::model::MessageAtomMode;
    // One setter with the inverse it must return, and a check on the model that the new value has
    // arrived.
    struct Case {
        ModelCmd command;
        ModelCmd inverse;
        std::function<bool(const Model&)> applied;
    };
    // A setter carries the old value first and the new one second. UpdateName{"A", "B"} must leave
    // the name "B" and return UpdateName{"B", "A"}, and the other rows follow the same pattern.
    const Case cases[] = {
        {{ModelCmd::UpdateName{"A", "B"}}, {ModelCmd::UpdateName{"B", "A"}}, [](const Model& m) { return m.name == "B"; }},
        {{ModelCmd::UpdateDescription{std::nullopt, "d"}},
         {ModelCmd::UpdateDescription{"d", std::nullopt}},
         [](const Model& m) { return m.description == "d"; }},
        {{ModelCmd::UpdateDefaultDestinationMainMessageMode{M::Text, M::Integer}},
         {ModelCmd::UpdateDefaultDestinationMainMessageMode{M::Integer, M::Text}},
         [](const Model& m) { return m.default_destination_msg_mode == M::Integer; }},
        {{ModelCmd::UpdateDefaultGroupNamePrefix{"Group", " Zone "}},
         {ModelCmd::UpdateDefaultGroupNamePrefix{" Zone ", "Group"}},
         [](const Model& m) { return m.default_group_name_prefix == " Zone "; }},
        {{ModelCmd::UpdateDefaultSigningDistanceM{30.0f, 45.5f}},
         {ModelCmd::UpdateDefaultSigningDistanceM{45.5f, 30.0f}},
         [](const Model& m) { return m.default_signing_distance_m == 45.5f; }},
        {{ModelCmd::UpdateAutoEnableSigningDistance{false, true}},
         {ModelCmd::UpdateAutoEnableSigningDistance{true, false}},
         [](const Model& m) { return m.auto_enable_signing_distance; }},
        {{ModelCmd::UpdateDefaultDistanceStepM{5.0f, 2.5f}},
         {ModelCmd::UpdateDefaultDistanceStepM{2.5f, 5.0f}},
         [](const Model& m) { return m.default_distance_step_m == 2.5f; }},
        {{ModelCmd::UpdateDefaultOnlyKeepBestRoutePerTarget{true, false}},
         {ModelCmd::UpdateDefaultOnlyKeepBestRoutePerTarget{false, true}},
         [](const Model& m) { return !m.default_only_keep_best_route_per_target; }},
        {{ModelCmd::UpdateDefaultFirstHopConsistencyAggregationGuard{false, true}},
         {ModelCmd::UpdateDefaultFirstHopConsistencyAggregationGuard{true, false}},
         [](const Model& m) { return m.default_first_hop_consistency_aggregation_guard; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(debug_text(c.command));
        // A new model for each row keeps the rows independent. For UpdateName{"A", "B"} the held
        // "C" tells two behaviours apart: an inverse read from the model would be UpdateName{"B",
        // "C"}, whereas the expected one is built from the command alone.
        const ModelHandle model = test_help::model_named("C");  // not the carried "A"
        ExecuteResult done = run(c.command, model);
        // The result is dereferenced below, so a failure must stop here. ASSERT returns from the
        // whole test, so the remaining rows are then not run.
        ASSERT_TRUE(done) << done.error().message;
        EXPECT_TRUE(c.applied(*model.read()));
        EXPECT_EQ(done->description, ModelCmd::description(c.command));
        // The inverse comes back as a boxed object, so it is compared with the expected command
        // through the debug text, which includes the carried values.
        EXPECT_EQ(done->inverse->debug_text(), debug_text(c.inverse));
    }
}

TEST(ModelCmd, FontOrderIsStoredWithoutRepeatsAndUndoneAsCarried) {
    using F = UniversalFallbackFont;
    const ModelHandle model = test_help::model_named("");
    // Taken as a copy before the command runs, because the stored order is about to be replaced
    // and the expected inverse needs the old one.
    const std::vector<F> previous = model.read()->universal_font_order;
    // JP stands both first and last, so the result shows which one is kept: {JP, KR} means the
    // first, while keeping the last would give {KR, JP}.
    const std::vector<F> with_repeat{F::JP, F::KR, F::JP};
    ExecuteResult done = run(ModelCmd{ModelCmd::UpdateUniversalFontOrder{previous, with_repeat}}, model);
    ASSERT_TRUE(done);
    EXPECT_EQ(model.read()->universal_font_order, (std::vector<F>{F::JP, F::KR}));
    // Only the stored list loses its repeat. The inverse carries the list as it was given, with JP
    // twice, as its old value.
    EXPECT_EQ(done->inverse->debug_text(), debug_text(ModelCmd{ModelCmd::UpdateUniversalFontOrder{with_repeat, previous}}));
}

// These two commands carry only the new value, unlike the setters above. Their inverse has to be
// built from what the model held just before, so the test copies that first.
TEST(ModelCmd, PresentationAndEnumerationReplaceWhatTheModelHolds) {
    const ModelHandle model = test_help::model_named("");
    lib_model::project_presentation::ProjectPresentation presentation = model.read()->presentation;
    const auto original_presentation = presentation;
    presentation.output_language = "de-CH";
    ExecuteResult shown = run(ModelCmd{ModelCmd::SetProjectPresentation{presentation}}, model);
    ASSERT_TRUE(shown);
    EXPECT_EQ(model.read()->presentation, presentation);
    EXPECT_EQ(shown->inverse->debug_text(), debug_text(ModelCmd{ModelCmd::SetProjectPresentation{original_presentation}}));

    lib_model::sign_enumeration::SignEnumerationSettings settings;
    const auto original_settings = model.read()->sign_enumeration;
    // A negative distance must be refused before anything is stored, hence the comparison with the
    // original settings below.
    settings.nearby_m = -1.0f;
    ExecuteResult refused = run(ModelCmd{ModelCmd::SetSignEnumeration{settings}}, model);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Nearby must be a finite, nonnegative distance");
    EXPECT_EQ(model.read()->sign_enumeration, original_settings);
    // Zero is the lowest distance accepted, so this checks the boundary right after the refused
    // -1.
    settings.nearby_m = 0.0f;
    ExecuteResult set = run(ModelCmd{ModelCmd::SetSignEnumeration{settings}}, model);
    ASSERT_TRUE(set);
    EXPECT_EQ(model.read()->sign_enumeration, settings);
    EXPECT_EQ(set->inverse->debug_text(), debug_text(ModelCmd{ModelCmd::SetSignEnumeration{original_settings}}));
    EXPECT_EQ(set->description.label(), "Set sign instance enumeration");
}

// A batch runs its items as one step inside a sign-message batch; undo and redo run
// inside one too and keep the batch's description.
TEST(ModelCmd, SelectionBatchIsOneStepInsideASignMessageBatch) {
    const ModelHandle model = test_help::model_named("");
    auto seen = std::make_shared<std::vector<std::size_t>>();
    const CommandDescription description = CommandDescription::plain("history-move-selection");
    // The items run from last to first. Starting from "", the second item sets "A" and then the
    // first sets "B". Run from first to last, the batch would end with the name "A".
    const ModelCmd batch{ModelCmd::SelectionBatch{
        description, lib_utils::Box(std::vector<CompositeItem>{CompositeItem{ModelCmd{ModelCmd::UpdateName{"A", "B"}}},
                                                               CompositeItem{ModelCmd{ModelCmd::UpdateName{"", "A"}}}})}};
    EXPECT_TRUE(boxed(batch)->is_multi_step());
    UndoManager history;
    ASSERT_TRUE(history.perform(boxed(batch), model, kUser));
    EXPECT_EQ(model.read()->name, "B");
    EXPECT_EQ(batch_depth(model), 0u);
    // Two items ran, but the history holds a single entry, so one undo takes both back.
    ASSERT_EQ(history.undo_stack().size(), 1u);
    EXPECT_EQ(history.undo_stack()[0].description, description);
    // The inverses are listed in the order their items ran. As this list also runs from last to
    // first, undo applies "B" to "A" and then "A" to "", ending at the original name.
    EXPECT_EQ(history.undo_stack()[0].command->debug_text(),
              R"(SignMsgBatchCmd { description: CommandDescription { action: "", object: "", )"
              R"(message: Some("history-move-selection"), arguments: [] }, )"
              R"(command: CompositeCmd [UpdateName("A", ""), UpdateName("B", "A")] })");
    ASSERT_TRUE(history.undo(model, kUser));
    EXPECT_EQ(model.read()->name, "");
    ASSERT_TRUE(history.redo(model, kUser));
    EXPECT_EQ(model.read()->name, "B");

    // The wrapped command runs at depth 1, and so does its inverse.
    const SignMsgBatchCmd wrapped(description, std::make_unique<DepthProbe>(seen));
    ExecuteResult done = wrapped.execute(model, kUser);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->description, description);
    ASSERT_TRUE(done->inverse->execute(model, kUser));
    // The second 1 shows that the returned inverse is itself wrapped in a batch. A bare probe
    // handed back as the inverse would have recorded 0.
    EXPECT_EQ(*seen, (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(batch_depth(model), 0u);
}

TEST(ModelCmd, AFailingBatchItemLeavesTheModelAsBeforeAndClosesItsBatch) {
    const ModelHandle model = test_help::model_named("Kept");
    lib_model::sign_enumeration::SignEnumerationSettings invalid;
    invalid.nearby_m = -2.0f;
    // Items run from last to first, so the rename to "Lost" is applied before the invalid settings
    // fail. The name "Kept" below therefore shows that a completed item was taken back, not merely
    // that the batch stopped early.
    const ModelCmd batch{ModelCmd::DestinationDictionaryBatch{
        CommandDescription::plain("history-delete-selection"),
        lib_utils::Box(std::vector<CompositeItem>{CompositeItem{ModelCmd{ModelCmd::SetSignEnumeration{invalid}}},
                                                  CompositeItem{ModelCmd{ModelCmd::UpdateName{"Kept", "Lost"}}}})}};
    ExecuteResult done = run(batch, model);
    ASSERT_FALSE(done);
    EXPECT_EQ(model.read()->name, "Kept");
    EXPECT_EQ(batch_depth(model), 0u);
}

TEST(ModelCmd, OnlyDestinationDropsRunInsideALiveBatch) {
    const ModelHandle model = test_help::model_named("");
    // The batch stays open across calls until finish_live_batch. A refused command does not close
    // it, so the finish below is still needed to bring the depth back to 0.
    ModelCmd::begin_live_batch(model);
    EXPECT_EQ(batch_depth(model), 1u);
    auto refused = ModelCmd::execute_in_live_batch(ModelCmd{ModelCmd::UpdateName{"", "X"}}, model, kUser);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Update project name cannot be executed inside a live model batch");
    EXPECT_EQ(model.read()->name, "");
    ASSERT_TRUE(ModelCmd::finish_live_batch(model, kUser));
    EXPECT_EQ(batch_depth(model), 0u);
}

// Nested batches pay what they owe once, when the outermost closes: one refresh (the
// messages are marked outdated), then the dictionary and message-text announcements.
TEST(SignMsgBatch, OutermostCloseRunsTheOwedWorkOnce) {
    MsgDispatcher dispatcher;
    auto [pass_tx, pass_rx] = lib_utils::channel<int>();
    // Each signal wakes the waiting loop at the end of the test, so it need not poll for the
    // dispatcher's deliveries.
    dispatcher.set_post_send([tx = pass_tx] { (void)tx.send(1); });
    Messenger view = dispatcher.add_sender();

    const ModelHandle model = test_help::model_named("");
    model.write()->messenger.attach(dispatcher.add_send_only_sender());
    // Opened twice to reach depth 2, so that the first finish below closes an inner batch and the
    // second the outermost one.
    open_signmsg_batch(model);
    open_signmsg_batch(model);
    {
        // The batch state belongs to the model, so `project` is declared first and released last.
        // The enclosing braces release both before finish_signmsg_batch needs the same state.
        const auto project = model.read();
        const auto batch = project->signmsg_batch.write();
        batch->refresh_needed = true;
        batch->dictionary_changed = true;
        batch->text_source_updated = true;
    }
    ASSERT_TRUE(finish_signmsg_batch(model, kUser));
    EXPECT_EQ(batch_depth(model), 1u);
    // Going from depth 2 to 1 leaves the refresh owed. Only the step from 1 to 0 pays it.
    EXPECT_FALSE(model.read()->sign_msgs_state_dirty);
    ASSERT_TRUE(finish_signmsg_batch(model, kUser));
    EXPECT_EQ(batch_depth(model), 0u);
    EXPECT_TRUE(model.read()->sign_msgs_state_dirty);
    // Equality with a fresh state covers the depth and the three flags together. A flag left set
    // would make the next batch repeat the work.
    EXPECT_EQ(*model.read()->signmsg_batch.read(), lib_model::model::SignMsgBatchState{});
    // Closing at depth 0 does nothing.
    ASSERT_TRUE(finish_signmsg_batch(model, kUser));
    EXPECT_EQ(batch_depth(model), 0u);

    std::vector<Msg> got;
    // Drains first and waits afterwards, since messages may already be there. A signal may also
    // belong to messages already taken, so waking up to an empty queue just leads to another wait.
    while (got.size() < 2) {
        while (auto msg = view.try_recv()) got.push_back(std::move(*msg));
        // Without this check the loop would wait for one more signal after both messages had
        // arrived, and that signal might not come.
        if (got.size() >= 2) break;
        ASSERT_TRUE(pass_rx.recv_timeout(std::chrono::seconds(20)).has_value());
    }
    EXPECT_EQ(got, (std::vector<Msg>{Msg{Msg::DestinationDictionaryChanged{}}, Msg{Msg::SignMsgTextSourceUpdated{}}}));
}

TEST(SignMsgBatch, ABodyThatFailsStillClosesTheBatch) {
    const ModelHandle model = test_help::model_named("");
    lib_utils::Status done = run_in_signmsg_batch(model, kUser, [&]() -> lib_utils::Status {
        // EXPECT rather than ASSERT, because ASSERT expands to a plain return and this lambda must
        // return a Status.
        EXPECT_EQ(batch_depth(model), 1u);
        model.read()->signmsg_batch.write()->refresh_needed = true;
        return lib_utils::fail("body failed");
    });
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message, "body failed");
    EXPECT_EQ(batch_depth(model), 0u);
    // The refresh that the body asked for before failing is still carried out, and the caller
    // still receives the body's own error.
    EXPECT_TRUE(model.read()->sign_msgs_state_dirty);
}

}  // namespace model_commands_test
