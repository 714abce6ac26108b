// The project's message handling and command execution, driven through its bus: a
// stand-in dock (level tabs whose viewports register as clients), a view that sends
// requests, and a probe client that sees every relayed message, so a test knows when the
// project's queue holds what was sent without waiting for time.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/notice_log.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/channel.hpp"

namespace project_test {

namespace {

using lib_model::LevelKey;
using lib_model::PathSegmentId;
using lib_model::commands::CommandDescription;
using lib_model::commands::CompositeItem;
using lib_model::commands::MultiCmd;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::messenger::Messenger;
using lib_model::messenger::ModelState;
using lib_model::messenger::Msg;
using lib_model::messenger::MsgDispatcher;
using lib_project::project::LevelViewportArgs;
using lib_project::project::ModelHandle;
using lib_project::project::Project;
using lib_project::project::ProjectViews;
using lib_project::project::SettingsHandle;

// The dock: each open level tab holds a viewport's messenger.
struct Tabs {
    // The messenger is the viewport's registration with the dispatcher. Tests also send through it
    // to act as that viewport, and its id tells the viewport's messages from those of other
    // clients.
    struct Tab {
        LevelKey level;
        Messenger messenger;
    };
    // Tabs stay in the order they were opened, so `open[0]` is the oldest one still open.
    std::vector<Tab> open;
};

// The project owns the dock, so the dock keeps its tabs outside itself, in a `Tabs` that the test
// can inspect while the project runs.
class FakeDock final : public ProjectViews {
public:
    explicit FakeDock(Tabs& tabs) : tabs_(tabs) {}
    // Registering a sender here gives the new viewport its own client id, the next one after the
    // clients already registered.
    void open_level_tab(const LevelViewportArgs& args) override {
        tabs_.open.push_back({args.level, args.dispatcher->add_sender()});
    }
    // Closes the first tab that shows `level` and returns the client id its viewport had, or
    // nullopt when the level has no tab. Later tabs of the same level, if there were any, would
    // stay open.
    std::optional<std::uint64_t> close_level_tab(const LevelKey& level) override {
        for (auto it = tabs_.open.begin(); it != tabs_.open.end(); ++it) {
            if (it->level != level) continue;
            // The id has to be read before the erase, which destroys the messenger and invalidates
            // `it`.
            const std::uint64_t id = it->messenger.id();
            tabs_.open.erase(it);
            return id;
        }
        return std::nullopt;
    }

private:
    // Refers to `Harness::tabs`, which must therefore outlive the project that owns this dock.
    Tabs& tabs_;
};

// The command carries the old name as well as the new one. Callers pass the name the model has at
// that moment as `before`, so that an undo leads back to it.
ModelCmd rename(std::string before, std::string after) {
    return ModelCmd{ModelCmd::UpdateName{std::move(before), std::move(after)}};
}

// Refused by the model: a negative nearby distance.
ModelCmd invalid_enumeration() {
    lib_model::sign_enumeration::SignEnumerationSettings settings;
    settings.nearby_m = -1.0f;
    return ModelCmd{ModelCmd::SetSignEnumeration{settings}};
}

// Member order matters. Members are destroyed in reverse, so `project`, and with it the dock, goes
// before the `tabs` the dock refers to. A Harness must also stay where it was built, because the
// dock keeps a reference into it.
struct Harness {
    test_help::NoticeLog& log = test_help::NoticeLog::install();
    Tabs tabs;
    std::unique_ptr<Project> project;
    std::optional<Messenger> view;   // client 2
    std::optional<Messenger> probe;  // client 3
    // Starts as the receiving end of a throwaway channel. The constructor swaps in the channel
    // that the repaint request writes to, before any test waits on it.
    lib_utils::Receiver<int> passes = lib_utils::channel<int>().second;

    // Builds the project around `model`, with default settings and new-project metadata. The view
    // callback registers the two test clients and hands over the dock; the repaint hook is set
    // afterwards, so that `deliver_from` has something to wait on.
    explicit Harness(lib_model::model::Model model = {}) {
        project = std::move(*Project::build_from_model_settings_meta(
            ModelHandle::make(std::move(model)), SettingsHandle::make(), lib_project::meta::Meta::new_project(),
            [this](const lib_project::project::ViewsArgs& args) {
                // The order of registration fixes the ids: the view becomes 2 and the probe 3,
                // which makes the first level tab client 4. Another client registered here would
                // shift the id that the level tab test expects.
                view.emplace(args.dispatcher.add_sender());
                probe.emplace(args.dispatcher.add_sender());
                return std::make_unique<FakeDock>(tabs);
            }));
        auto [tx, rx] = lib_utils::channel<int>();
        passes = std::move(rx);
        // Each repaint request puts one value into the channel and so wakes a waiting
        // `deliver_from`. The result of the send is dropped because `passes` is destroyed before
        // `project`, so a late request may find no receiver.
        project->set_repaint_request([tx = std::move(tx)] { (void)tx.send(1); });
    }

    ModelHandle model() const { return project->model(); }

    // Sends from `from` and lets the project handle everything relayed so far.
    void send(const Messenger& from, Msg msg) {
        // Sending only hands the message to the dispatcher. The project acts on it in the frame
        // that `deliver_from` runs, so when `send` returns, the test can check the effects on the
        // project at once.
        from.notify_dispatcher(std::move(msg));
        deliver_from(from.id());
    }
    void send(Msg msg) { send(*view, std::move(msg)); }

    // Waits until the probe has seen a further message from `sender` (the relaying pass
    // that carried it also put it, and everything before it, into the project's queue),
    // then runs the project's frame.
    void deliver_from(std::uint64_t sender) {
        // Loops because a wake-up proves little: it may be left over from an earlier call or
        // belong to a pass that carried another client's message. After each wake-up the probe's
        // queue is looked at again.
        for (;;) {
            // The inner loop empties the probe's queue even after a match, so that an envelope
            // already waiting now cannot satisfy a later call too early. Envelopes from other
            // senders are discarded.
            bool arrived = false;
            while (auto envelope = probe->try_recv_with_sender()) arrived = arrived || envelope->sender == sender;
            if (arrived) break;
            // The timeout turns a lost message into a test failure instead of a hang. A failed
            // ASSERT leaves only this function: the frame below is skipped, but the calling test
            // goes on.
            ASSERT_TRUE(passes.recv_timeout(std::chrono::seconds(20))) << "nothing relayed";
        }
        // The frame runs on the test's own thread, so the handling of the queued messages is
        // finished when this returns.
        project->check_and_handle_messages();
    }

    std::string name() const { return model().read()->name; }
    std::size_t undo_steps() const { return project->undo_manager().undo_stack().size(); }
    // The batch state sits behind a lock of its own inside the model, hence the second `read()`.
    // Both guards last only for this expression, so a test can call this between sends without
    // holding the model locked.
    std::size_t batch_depth() const { return model().read()->signmsg_batch.read()->depth; }
};

// Opens two tabs and closes them in two different ways, one because its level was deleted and one
// at a viewport's request. Both ways must end in `close_level_tab`.
TEST(ProjectMessages, LevelTabsOpenAndCloseWithTheirLevels) {
    Harness h;
    const LevelKey a = LevelKey::new_v4();
    const LevelKey b = LevelKey::new_v4();
    h.send(Msg{Msg::LevelCreated{a}});
    h.send(Msg{Msg::LevelCreated{b}});
    ASSERT_EQ(h.tabs.open.size(), 2u);
    EXPECT_EQ(h.tabs.open[0].messenger.id(), 4u);  // after the project, the model, the view and the probe
    EXPECT_TRUE(h.log.has_line(fmt::format("TRACE|lib_project::project|Received Message::LevelCreated {:?}", a)));

    h.send(Msg{Msg::LevelDeleted{a}});
    h.send(Msg{Msg::LevelViewportCloseRequested{b}});
    EXPECT_TRUE(h.tabs.open.empty());
    EXPECT_TRUE(h.log.has_line(fmt::format("TRACE|lib_project::project|Received Message::LevelDeleted {:?}", a)));
    // The logged name differs from the C++ name: `LevelViewportCloseRequested` is written as
    // `PaneLevelViewCloseRequested`. Renaming the message type must not change this text.
    EXPECT_TRUE(h.log.has_line(
        fmt::format("TRACE|lib_project::project|Received Message::PaneLevelViewCloseRequested {:?}", b)));

    // A closed viewport's entry stays: messages keep reaching the others.
    h.send(Msg{Msg::SignMessageOrderChanged{}});
}

// The order of the checks matters: the automatic switch is tried first, while the project is still
// unmodified, since the dictionary message then sets the flag for good in this test.
TEST(ProjectMessages, DictionaryUiStateMarksTheSettingsChangedAndTheAutomaticSwitchDoesNot) {
    Harness h;
    h.project->set_auto_update_sign_msgs(false);
    EXPECT_FALSE(h.project->auto_update_sign_msgs());
    EXPECT_FALSE(h.project->is_modified());
    h.send(Msg{Msg::DestinationDictionaryUiStateChanged{}});
    EXPECT_TRUE(h.project->is_modified());
    EXPECT_TRUE(h.project->sign_msgs_is_empty());
}

TEST(ProjectMessages, LongOperationsLogTheirStartAndNoticeTheirEnd) {
    model_fixture::SmallModel small;
    const auto point = small.point({1.0f, 1.0f});
    const lib_model::SignKey sign = small.sign(point, small.single);
    Harness h(std::move(small.model));
    // The code is copied into a string of its own, because the read guard that protects the model
    // is gone at the end of this statement.
    const std::string code = *h.model().read()->sign_display_code(sign);

    // Entering a state is only logged and raises no notice. The count of 0 does not appear in the
    // log line; the number shown to the user comes from the exit message below.
    h.send(Msg{Msg::ModelEnteredState{ModelState{ModelState::DeletingSignMessages{0}}}});
    h.send(Msg{Msg::ModelEnteredState{ModelState{ModelState::RegeneratingSignMsgs{sign}}}});
    EXPECT_TRUE(h.log.has_line("TRACE|lib_project::project|START: Deleting messages"));
    EXPECT_TRUE(h.log.has_line(fmt::format("TRACE|lib_project::project|START: Regenerating messages ({})", code)));

    h.send(Msg{Msg::ModelExitedState{ModelState{ModelState::DeletingSignMessages{12}}}});
    h.send(Msg{Msg::ModelExitedState{ModelState{ModelState::RegeneratingSignMsgs{sign}}}});
    {
        // A regeneration still holds the write lock: the texts go without the code.
        const auto held = h.model().write();
        // The frame runs on the thread that holds the write lock, so a handler that waited for a
        // read lock here would hang. It has to try the lock and fall back to the general notice,
        // `notice-messages-regenerated`.
        h.send(Msg{Msg::ModelExitedState{ModelState{ModelState::RegeneratingSignMsgs{sign}}}});
    }
    h.send(Msg{Msg::ModelExitedState{ModelState{ModelState::PathnetLevelChanged{}}}});
    const auto notices = h.log.notices();
    // Four exits give four notices in the order they were sent, and the two entries above add
    // none.
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[0].notice.message_id, "notice-messages-deleted");
    ASSERT_EQ(notices[0].notice.number_arguments.size(), 1u);
    // The count travels as a number, apart from the text arguments, so 12 is compared as 12.0.
    EXPECT_EQ(notices[0].notice.number_arguments[0], (std::pair<std::string, double>{"count", 12.0}));
    EXPECT_EQ(notices[1].notice.message_id, "notice-sign-messages-regenerated");
    EXPECT_EQ(notices[1].notice.arguments,
              (std::vector<std::pair<std::string, std::string>>{{"sign", code}}));
    EXPECT_EQ(notices[2].notice.message_id, "notice-messages-regenerated");
    EXPECT_EQ(notices[3].notice.message_id, "notice-pathnet-updated");
    for (const auto& raised : notices) EXPECT_EQ(raised.level, lib_utils::log::Level::Info);
}

TEST(ProjectCommands, ACommandRequestBecomesOneUndoStepAndAFailureChangesNoHistory) {
    Harness h;
    h.send(Msg{Msg::ExecuteModelCommand{rename("", "Hospital")}});
    EXPECT_EQ(h.name(), "Hospital");
    ASSERT_EQ(h.undo_steps(), 1u);
    EXPECT_TRUE(h.project->is_modified());

    // This undo leaves one step on the redo stack, so the failing command below has something to
    // lose: if it cleared the redo history, the size check and the final redo would fail.
    ASSERT_TRUE(h.project->undo().has_value());
    EXPECT_EQ(h.name(), "");
    // A failing command: logged, no notice, both histories as they were.
    h.log.clear();
    h.send(Msg{Msg::ExecuteModelCommand{invalid_enumeration()}});
    EXPECT_EQ(h.undo_steps(), 0u);
    EXPECT_EQ(h.project->undo_manager().redo_stack().size(), 1u);
    EXPECT_TRUE(h.log.notices().empty());
    bool logged = false;
    // Only the start and the end of the line are compared, so whatever context is logged between
    // the target and the model's message may change freely.
    for (const std::string& line : h.log.lines()) {
        logged = logged || (line.starts_with("ERROR|lib_log::result_extensions|") &&
                            line.ends_with("Nearby must be a finite, nonnegative distance"));
    }
    EXPECT_TRUE(logged);
    ASSERT_TRUE(h.project->redo().has_value());
    EXPECT_EQ(h.name(), "Hospital");
}

TEST(ProjectCommands, AMultiCommandThatFailsPartWayIsTakenBackAndShown) {
    Harness h;
    // Gives the model a name to fall back to and one undo step, so that the rollback can be told
    // from an empty start: the name must return to "Before" and the step count must stay at 1.
    h.send(Msg{Msg::ExecuteModelCommand{rename("", "Before")}});
    // Items run from the last: the rename runs, then the refused change fails.
    MultiCmd multi{{CompositeItem{invalid_enumeration()}, CompositeItem{rename("Before", "After")}},
                   CommandDescription::plain("history-set-metric-measurements")};
    h.log.clear();
    h.send(Msg{Msg::ExecuteCompositeCommand{multi}});
    EXPECT_EQ(h.name(), "Before");
    EXPECT_EQ(h.undo_steps(), 1u);
    const auto notices = h.log.notices();
    // Unlike a failing single command, which is only logged, a failing composite also raises a
    // notice, at Error level.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].notice.message_id, "notice-operation-failed");
    EXPECT_EQ(notices[0].level, lib_utils::log::Level::Error);

    // Without the failing item it is one step, named by its description.
    multi.commands.erase(multi.commands.begin());
    // Only the rename is left, and its `before` still fits because the failed run put the name
    // back to "Before".
    h.send(Msg{Msg::ExecuteCompositeCommand{multi}});
    EXPECT_EQ(h.name(), "After");
    ASSERT_EQ(h.undo_steps(), 2u);
    EXPECT_EQ(h.project->undo_manager().undo_stack().back().description,
              CommandDescription::plain("history-set-metric-measurements"));
}

// A model with one segment, for commands that may run inside a batch.
struct SegmentModel {
    // `segment` is the stable id, not the edge index that `join` returns. It is read before the
    // model is moved out, and tests look the segment up by it later.
    lib_model::model::Model model;
    PathSegmentId segment;
    SegmentModel() {
        model_fixture::SmallModel small;
        const auto a = small.point({0.0f, 0.0f});
        const auto b = small.point({3.0f, 4.0f});
        const auto edge = small.join(a, b);
        segment = (*small.model.pathsegment(edge))->id;
        model = std::move(small.model);
    }
};

// In a run of changes each `before` must equal the previous `after`, for example 1 to 2 and then 2
// to 3, so that undoing them in reverse passes through the same values.
PathSegmentCmd set_weight(const PathSegmentId& segment, float before, float after) {
    return PathSegmentCmd{PathSegmentCmd::PathSegmentSetWeight{segment, before, after}};
}

// Resolves the id to an index on each call, and holds the read guard in a local so that the model
// stays locked while the weight is read. The segment must exist, since neither lookup is checked.
float weight_of(const Harness& h, const PathSegmentId& segment) {
    const auto model = h.model().read();
    return (*model->pathsegment(*model->pathsegment_index_by_id(segment)))->weight;
}

// Two weight changes, 1 to 2 and 2 to 3, must count as one step: a single undo goes from 3
// straight back to 1, and a single redo returns to 3.
TEST(ProjectBatches, ABatchIsOneUndoStepWithItsDescription) {
    SegmentModel fixture;
    const PathSegmentId segment = fixture.segment;
    Harness h(std::move(fixture.model));
    const CommandDescription description = CommandDescription::plain("history-move-selection");

    h.send(Msg{Msg::BeginModelCommandBatch{description}});
    EXPECT_EQ(h.batch_depth(), 1u);
    h.send(Msg{Msg::ExecutePathSegmentCommandInBatch{set_weight(segment, 1.0f, 2.0f)}});
    h.send(Msg{Msg::ExecutePathSegmentCommandInBatch{set_weight(segment, 2.0f, 3.0f)}});
    // A command that cannot run inside the batch is logged and left out.
    h.send(Msg{Msg::ExecuteModelCommandInBatch{rename("", "x")}});
    // The changes are applied as they arrive, so the model is already dirty, but the history gets
    // its step only when the batch finishes.
    EXPECT_EQ(h.undo_steps(), 0u);
    EXPECT_TRUE(h.model().read()->model_dirty);
    h.send(Msg{Msg::FinishModelCommandBatch{}});
    EXPECT_EQ(h.batch_depth(), 0u);
    // The name is still empty, so the refused rename had no effect, and the batch went on to
    // finish with the two weight changes.
    EXPECT_EQ(h.name(), "");
    EXPECT_EQ(weight_of(h, segment), 3.0f);
    ASSERT_EQ(h.undo_steps(), 1u);
    EXPECT_EQ(h.project->undo_manager().undo_stack().back().description, description);

    ASSERT_TRUE(h.project->undo().has_value());
    EXPECT_EQ(weight_of(h, segment), 1.0f);
    ASSERT_TRUE(h.project->redo().has_value());
    EXPECT_EQ(weight_of(h, segment), 3.0f);
    // The redone step keeps the batch's description, not that of one of the commands in it.
    EXPECT_EQ(h.project->undo_manager().undo_stack().back().description, description);
}

TEST(ProjectBatches, BracketsWithoutCommandsOrWithoutABatchLeaveNoStep) {
    SegmentModel fixture;
    const PathSegmentId segment = fixture.segment;
    Harness h(std::move(fixture.model));
    // A finish without a batch does nothing; an in-batch command without one is a step
    // of its own with its own description.
    h.send(Msg{Msg::FinishModelCommandBatch{}});
    h.send(Msg{Msg::ExecutePathSegmentCommandInBatch{set_weight(segment, 1.0f, 2.5f)}});
    ASSERT_EQ(h.undo_steps(), 1u);
    EXPECT_EQ(h.project->undo_manager().undo_stack().back().description,
              CommandDescription::plain("history-set-pathsegment-weight").with_argument("name", "0"));

    // Two openings in a row: the first batch closes with its own step.
    h.send(Msg{Msg::BeginModelCommandBatch{CommandDescription::plain("history-move-selection")}});
    h.send(Msg{Msg::ExecutePathSegmentCommandInBatch{set_weight(segment, 2.5f, 4.0f)}});
    h.send(Msg{Msg::BeginModelCommandBatch{CommandDescription::plain("history-paste-selection")}});
    // One step from the lone command and one from the first batch make two. The depth is 1 rather
    // than 2 because the second opening closed the first batch instead of nesting in it.
    EXPECT_EQ(h.undo_steps(), 2u);
    EXPECT_EQ(h.batch_depth(), 1u);
    // A batch that collected nothing leaves no step, but its sign-message batch closes.
    h.send(Msg{Msg::FinishModelCommandBatch{}});
    EXPECT_EQ(h.undo_steps(), 2u);
    EXPECT_EQ(h.batch_depth(), 0u);
}

TEST(ProjectBatches, ABatchLeftOpenIsClosedByTheProject) {
    SegmentModel fixture;
    const PathSegmentId segment = fixture.segment;
    // The level is taken from the fixture while it still owns the model; the next line moves the
    // model into the harness.
    const LevelKey level = fixture.model.levels.iter().begin()->first;
    Harness h(std::move(fixture.model));
    h.send(Msg{Msg::LevelCreated{level}});
    ASSERT_EQ(h.tabs.open.size(), 1u);

    // The viewport opens a batch and its tab is closed before it finishes.
    h.send(h.tabs.open[0].messenger, Msg{Msg::BeginModelCommandBatch{CommandDescription::plain("history-move-selection")}});
    // Sent through the tab's own messenger, so the batch belongs to the viewport, while the close
    // request below comes from the view, another client.
    h.send(h.tabs.open[0].messenger, Msg{Msg::ExecutePathSegmentCommandInBatch{set_weight(segment, 1.0f, 2.0f)}});
    h.send(Msg{Msg::LevelViewportCloseRequested{level}});
    EXPECT_FALSE(h.project->active_model_batch().has_value());
    EXPECT_EQ(h.batch_depth(), 0u);
    // Closing the batch keeps what it collected: the weight change stays and becomes an undo step
    // instead of being rolled back.
    EXPECT_EQ(h.undo_steps(), 1u);

    // A view that leaves its gesture without the finish: its next single command closes it.
    h.send(Msg{Msg::BeginModelCommandBatch{CommandDescription::plain("history-move-selection")}});
    h.send(Msg{Msg::ExecutePathSegmentCommandInBatch{set_weight(segment, 2.0f, 3.0f)}});
    h.send(Msg{Msg::ExecuteModelCommand{rename("", "y")}});
    EXPECT_EQ(h.batch_depth(), 0u);
    // One step from the viewport's batch, one from the view's abandoned batch and one from the
    // rename. The rename does not become part of the batch it closes.
    EXPECT_EQ(h.undo_steps(), 3u);

    // Undo closes an open batch before it takes back the newest step.
    h.send(Msg{Msg::BeginModelCommandBatch{CommandDescription::plain("history-move-selection")}});
    h.send(Msg{Msg::ExecutePathSegmentCommandInBatch{set_weight(segment, 3.0f, 5.0f)}});
    ASSERT_TRUE(h.project->undo().has_value());
    EXPECT_EQ(h.batch_depth(), 0u);
    EXPECT_EQ(weight_of(h, segment), 3.0f);
    // Closing the open batch made a fourth step, and the undo took that one back. The weight
    // therefore returns from 5 to 3, and three steps remain.
    EXPECT_EQ(h.undo_steps(), 3u);
}

TEST(ProjectCommands, DuplicateSignIdsAreCheckedOnceAfterAPaste) {
    model_fixture::SmallModel small;
    const auto p1 = small.point({1.0f, 1.0f});
    const auto p2 = small.point({2.0f, 1.0f});
    const lib_model::SignKey first = small.sign(p1, small.single);
    const lib_model::SignKey second = small.sign(p2, small.single);
    // Gives the second sign both the id and the id code of the first, so the model holds a
    // duplicate before the project is built.
    ASSERT_TRUE(small.model.signs.set_id(second, small.model.signs.get(first)->id,
                                         small.model.signs.get(first)->id_code));
    Harness h(std::move(small.model));

    // The duplicate exists already, but an ordinary command does not look for it while the check
    // is not armed.
    h.send(Msg{Msg::ExecuteModelCommand{rename("", "a")}});
    EXPECT_TRUE(h.log.notices().empty());
    h.project->arm_duplicate_sign_id_check();
    h.send(Msg{Msg::ExecuteModelCommand{rename("a", "b")}});
    // The two signs share both their number and their id code: one notice, for the number.
    EXPECT_EQ(h.log.notice_ids(), std::vector<std::string>{"notice-duplicate-sign-number"});
    // The armed check was used up by the previous command, so this one adds no second notice
    // although the duplicate is still there.
    h.send(Msg{Msg::ExecuteModelCommand{rename("b", "c")}});
    EXPECT_EQ(h.log.notice_ids().size(), 1u);
}

// One check gives at most one notice: the first number shared on a level, else the first
// shared id code.
TEST(ProjectCommands, DuplicateSignIdCheckRaisesAtMostOneNotice) {
    // One sign to create. The number and the id code are set separately, so a case can share
    // either one without the other.
    struct SignAt {
        bool upper;  // level L1, else L0
        std::uint32_t number;
        std::string id_code;
    };
    struct Case {
        std::string name;
        std::vector<SignAt> signs;
        std::vector<std::string> notices;  // "id: name=value, …"
    };
    // The cases also fix which duplicate is named. Level L0 comes before L1, even when the L1
    // signs were added first. The example is the second id code in sorted order: B out of C, A, B,
    // and D02-L0.04 out of D02-L0.04, D01-L0.04. Of several shared id codes the lowest is named,
    // so Y and not Z.
    const Case cases[] = {
        {"no signs", {}, {}},
        {"one sign", {{false, 1, "D01-L0.01"}}, {}},
        {"no duplicates", {{false, 1, "D01-L0.01"}, {false, 2, "D01-L0.02"}, {true, 1, "D01-L1.01"}}, {}},
        {"a number shared by two types",
         {{false, 4, "D02-L0.04"}, {false, 4, "D01-L0.04"}},
         {"notice-duplicate-sign-number: level=L0, number=4, example=D02-L0.04"}},
        {"a number and an id code shared",
         {{false, 1, "D01-L0.01"}, {false, 1, "D01-L0.01"}},
         {"notice-duplicate-sign-number: level=L0, number=1, example=D01-L0.01"}},
        {"three signs with one number",
         {{false, 5, "C"}, {false, 5, "A"}, {false, 5, "B"}},
         {"notice-duplicate-sign-number: level=L0, number=5, example=B"}},
        {"two numbers shared, and an id code",
         {{true, 3, "X"}, {true, 3, "Y"}, {false, 2, "P"}, {false, 2, "Q"}, {false, 7, "X"}},
         {"notice-duplicate-sign-number: level=L0, number=2, example=Q"}},
        {"an id code shared across levels", {{false, 1, "D01-L0.01"}, {true, 1, "D01-L0.01"}},
         {"notice-duplicate-sign-id: id=D01-L0.01"}},
        {"two id codes shared",
         {{false, 1, "Z"}, {false, 2, "Y"}, {false, 3, "Z"}, {false, 4, "Y"}},
         {"notice-duplicate-sign-id: id=Y"}},
    };
    // Each case gets a fresh model and harness. The exact comparison at the end relies on the log
    // starting empty for each new harness.
    for (const Case& c : cases) {
        model_fixture::SmallModel small;
        for (std::size_t k = 0; k < c.signs.size(); ++k) {
            const SignAt& at = c.signs[k];
            // The index serves as the x coordinate, so no two signs of a case stand on the same
            // spot.
            const auto point = small.point({static_cast<float>(k), 0.0f}, lib_model::path::PathPointKind::DecisionPoint,
                                           at.upper ? &small.upper : &small.ground);
            const lib_model::SignKey key = small.sign(point, small.single);
            // Works on a copy of the generated id and changes only its number, so the other parts
            // stay as the model made them.
            auto renumbered = small.model.signs.get(key)->id;
            renumbered.num = at.number;
            ASSERT_TRUE(small.model.signs.set_id(key, renumbered, at.id_code));
        }
        Harness h(std::move(small.model));
        // Calls the check directly, so it needs neither arming nor a command, and its notices can
        // be read at once.
        h.project->warn_on_duplicate_sign_ids();
        std::vector<std::string> notices;
        for (const auto& raised : h.log.notices()) {
            EXPECT_EQ(raised.level, lib_utils::log::Level::Warn) << c.name;
            std::string text = raised.notice.message_id + ":";
            // Builds the form used in the table: the first argument follows the colon after a
            // space, later ones after a comma and a space, as in "level=L0, number=4". Only text
            // arguments are included, so the sign number must be passed as text.
            for (std::size_t k = 0; k < raised.notice.arguments.size(); ++k) {
                text += fmt::format("{} {}={}", k == 0 ? "" : ",", raised.notice.arguments[k].first,
                                    raised.notice.arguments[k].second);
            }
            notices.push_back(std::move(text));
        }
        EXPECT_EQ(notices, c.notices) << c.name;
    }
}

// The level viewport's drag of ten destinations: one undo step that takes every drop back.
TEST(ProjectBatches, TenDestinationDropsAreOneUndoStep) {
    model_fixture::SmallModel small;
    std::vector<lib_model::DestinationId> dropped;
    for (int i = 0; i < 10; ++i) {
        lib_model::dest_dict::model::Destination destination;
        destination.msg = {lib_model::dest_dict::model::MessageAtomMode::Text, fmt::format("Room {}", i), std::nullopt};
        // The destinations go into the dictionary before the project exists, so adding them leaves
        // no undo step; the keys are kept for the drops below.
        dropped.push_back(small.model.destination_dictionary_mut().insert_destination(destination));
    }
    const LevelKey ground = small.ground;
    Harness h(std::move(small.model));
    const CommandDescription description = CommandDescription::plain("history-drop-target-destinations");
    h.send(Msg{Msg::BeginModelCommandBatch{description}});
    for (int i = 0; i < 10; ++i) {
        // Drop number i lands at (i, 0) with a point id of its own, so the ten drops create ten
        // separate points.
        h.send(Msg{Msg::ExecuteModelCommandInBatch{ModelCmd{ModelCmd::DestinationDropCreateTarget{
            dropped[i], ground, {static_cast<float>(i), 0.0f}, lib_model::PathPointId::new_v4()}}}});
    }
    h.send(Msg{Msg::FinishModelCommandBatch{}});
    ASSERT_EQ(h.undo_steps(), 1u);
    EXPECT_EQ(h.project->undo_manager().undo_stack().back().description, description);
    EXPECT_EQ(h.model().read()->paths.node_count(), 10u);
    ASSERT_TRUE(h.project->undo().has_value());
    // The model began without any path points, so one undo has to remove all ten and bring the
    // count back to 0.
    EXPECT_EQ(h.model().read()->paths.node_count(), 0u);
    ASSERT_TRUE(h.project->redo().has_value());
    EXPECT_EQ(h.model().read()->paths.node_count(), 10u);
}

}  // namespace

}  // namespace project_test
