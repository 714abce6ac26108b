// Bringing sign messages up to date after edits: the policy of every refresh (sign-message
// batch open, automatic updating off, on), the debounced regeneration job on the
// debouncer's worker thread, and the sign commands that regenerate at once. Debounced
// jobs that must not run within a test wait for a day; waits on the bus or on threads
// have bounds that only a hang reaches.

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "generation_fixtures.hpp"
#include "json_text_helpers.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_utils/channel.hpp"
#include "lib_utils/run_timeline.hpp"
#include "lib_utils/testing/wait.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/notice_log.hpp"

namespace signmsg_regeneration_test {

namespace {

namespace cmd = lib_model::commands;
using cmd::ModelHandle;
using cmd::UserSettings;
using cmd::sign::SignCmd;
using generation_fixtures::TestProject;
using lib_model::SignKey;
using lib_model::debouncer::SignMsgRegenRequest;
using lib_model::graph::NodeIndex;
using lib_model::messenger::ModelState;
using lib_model::messenger::Msg;
using lib_model::sign::sign_type::Direction;
using lib_model::sign::sign_type::SignCategory;
using lib_model::sign_msg::SignMsgManual;

constexpr std::chrono::hours kNever{24};
constexpr std::chrono::seconds kHang{30};

// A decision point with two targets and two direction signs, no messages yet.
struct Junction {
    TestProject p;
    NodeIndex dp;
    lib_model::SignTypeKey type;
    SignKey sign;
    SignKey beside;
    Junction() {
        dp = p.decision({0, 0});
        const NodeIndex t1 = p.target({0, 20}, p.destination(2));
        const NodeIndex t2 = p.target({20, 0}, p.destination(1));
        p.join(dp, t1);
        p.join(dp, t2);
        type = p.flat_type(SignCategory::Direction, {{Direction::Forward, Direction::Left, Direction::Right}});
        sign = p.sign(type, SignCategory::Direction, dp);
        beside = p.sign(type, SignCategory::Direction, dp);
        p.model.debouncer->delay = kNever;
    }
};

Msg entered(std::optional<SignKey> sign) {
    return Msg{Msg::ModelEnteredState{ModelState{ModelState::RegeneratingSignMsgs{sign}}}};
}
Msg exited(std::optional<SignKey> sign) {
    return Msg{Msg::ModelExitedState{ModelState{ModelState::RegeneratingSignMsgs{sign}}}};
}

// Everything announced so far: a marker is announced last and awaited.
std::vector<Msg> announced(model_fixture::Listener& listener, const ModelHandle& model) {
    const Msg marker{Msg::DestinationDictionaryChanged{}};
    model.read()->messenger.announce(marker);
    std::vector<Msg> got;
    for (;;) {
        const auto batch = listener.take(1);
        if (batch.empty()) return got;
        for (const Msg& msg : batch) {
            if (msg == marker) return got;
            got.push_back(msg);
        }
    }
}

// Messages in their debug form, so that a failure shows them.
std::vector<std::string> texts(const std::vector<Msg>& msgs) {
    std::vector<std::string> out;
    for (const Msg& msg : msgs) out.push_back(debug_text(msg));
    return out;
}

bool has_automatic(const ModelHandle& model) {
    const auto project = model.read();
    for (const auto& [key, message] : project->sign_messages) {
        if (message.is_automatic()) return true;
    }
    return false;
}

// The job's own log records.
std::vector<std::string> job_lines(const test_help::NoticeLog& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log.lines()) {
        if (line.find("|lib_model::commands::sign|") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

std::string stored(const ModelHandle& model) { return json_text::write(*model.read()); }

// --- The refresh policies ------------------------------------------------------------------

struct Outcome {
    bool outdated = false;
    bool refresh_owed = false;
    bool text_owed = false;  // the batch owes SignMsgTextSourceUpdated
    bool text_now = false;   // SignMsgTextSourceUpdated was announced
    // The open batch owes this request, and the signs of `owed_with_point` with the
    // signs at their points (joined to it when the batch closes).
    std::optional<SignMsgRegenRequest> owed = std::nullopt;
    std::set<SignKey> owed_with_point = {};
    std::optional<SignMsgRegenRequest> debounced = std::nullopt;
    bool generated = false;  // automatic messages were made at once
    bool operator==(const Outcome&) const = default;
};

std::string describe(const Outcome& o) {
    std::string text;
    const auto add = [&](bool on, const char* what) {
        if (on) text += std::string(text.empty() ? "" : ", ") + what;
    };
    add(o.outdated, "outdated");
    add(o.refresh_owed, "refresh owed");
    add(o.text_owed, "text owed");
    add(o.text_now, "text now");
    add(o.generated, "generated");
    if (o.owed) text += (text.empty() ? "" : ", ") + ("owed " + debug_text(*o.owed));
    if (!o.owed_with_point.empty()) text += ", with the signs at its point";
    if (o.debounced) text += (text.empty() ? "" : ", ") + ("debounced " + debug_text(*o.debounced));
    return text.empty() ? "nothing" : text;
}

enum class Column { BatchOpen, AutomaticOff, AutomaticOn };

using Operation = std::function<lib_utils::Status(const ModelHandle&, const UserSettings&, const Junction&)>;

Outcome run_in(Column column, const Operation& operation) {
    Junction j;
    model_fixture::Listener listener(j.p.model);
    const ModelHandle model(std::move(j.p.model));
    UserSettings user;
    user.auto_update_sign_msgs = column != Column::AutomaticOff;
    if (column == Column::BatchOpen) cmd::open_signmsg_batch(model);
    const auto done = operation(model, user, j);
    EXPECT_TRUE(done) << done.error().message;
    // A regeneration started at once has ended (a debounced one waits for a day).
    const auto watch = model.read()->debouncer->worker_watch();
    EXPECT_TRUE(watch.wait_until_no_worker_runs(kHang));
    Outcome o;
    {
        const auto project = model.read();
        o.outdated = project->sign_msgs_state_dirty;
        const auto batch = *project->signmsg_batch.read();
        o.refresh_owed = batch.refresh_needed;
        o.text_owed = batch.text_source_updated;
        const auto regen = *project->debouncer->signmsg_regen.read();
        o.debounced = regen.pending;
        o.owed = regen.owed_by_batch;
        o.owed_with_point = {regen.owed_with_signs_at_point.begin(), regen.owed_with_signs_at_point.end()};
    }
    o.generated = has_automatic(model);
    for (const Msg& msg : announced(listener, model)) o.text_now |= msg.is<Msg::SignMsgTextSourceUpdated>();
    return o;
}

lib_utils::Status executed(const SignCmd& command, const ModelHandle& model, const UserSettings& user) {
    auto done = execute(command, model, user);
    if (!done) return std::unexpected(std::move(done.error()));
    return {};
}

TEST(SignMsgRefresh, PolicyOfEveryRefreshWithABatchOpenAutomaticUpdatingOffAndOn) {
    struct Row {
        const char* name;
        Operation operation;
        // The expected outcome per column, from the junction's keys.
        std::function<Outcome(const Junction&)> batch_open, automatic_off, automatic_on;
    };
    const Outcome outdated{.outdated = true};
    const Outcome owed{.outdated = true, .refresh_owed = true};
    const Outcome owed_text{.outdated = true, .refresh_owed = true, .text_owed = true};
    const Outcome outdated_text{.outdated = true, .text_now = true};
    const Outcome generated{.generated = true};
    const Outcome nothing{};
    const auto is = [](Outcome o) { return [o](const Junction&) { return o; }; };
    const auto debounced = [](std::function<SignMsgRegenRequest(const Junction&)> request, bool text_now = false) {
        return [=](const Junction& j) { return Outcome{.text_now = text_now, .debounced = request(j)}; };
    };
    const auto one_sign = [](const Junction& j) { return SignMsgRegenRequest::from_sign_with_announcement(j.sign, true); };
    // Inside a batch with automatic updating on: the batch owes the sign its refresh.
    const auto sign_owed = [](std::function<SignMsgRegenRequest(const Junction&)> request, bool text = false) {
        return [=](const Junction& j) { return Outcome{.outdated = true, .text_owed = text, .owed = request(j)}; };
    };
    // The same, with the signs at its point (listed, joined at the close).
    const auto sign_owed_with_point = [](const Junction& j) {
        return Outcome{.outdated = true, .owed_with_point = {j.sign}};
    };
    const auto only_sign = [](bool keep, bool announce) {
        return [=](const Junction& j) {
            return SignMsgRegenRequest::from_signs_with_announcement(std::vector<SignKey>{j.sign}, keep, announce);
        };
    };
    const std::vector<Row> rows = {
        {"update or mark outdated, one sign",
         [](const ModelHandle& m, const UserSettings& u, const Junction& j) {
             cmd::sign_msgs_update_or_mark_dirty(m, u, j.sign);
             return lib_utils::Status{};
         },
         sign_owed(one_sign), is(outdated), debounced(one_sign)},
        {"update or mark outdated, all signs, not announced",
         [](const ModelHandle& m, const UserSettings& u, const Junction&) {
             cmd::sign_msgs_update_or_mark_dirty_with_announcement(m, u, std::nullopt, false);
             return lib_utils::Status{};
         },
         is(owed), is(outdated),
         debounced([](const Junction&) { return SignMsgRegenRequest::from_sign_with_announcement(std::nullopt, false); })},
        {"manual messages changed",
         [](const ModelHandle& m, const UserSettings& u, const Junction& j) {
             cmd::refresh_manual_signmsgs_or_mark_dirty(m, u, std::span<const SignKey>(&j.sign, 1));
             return lib_utils::Status{};
         },
         sign_owed(one_sign, true), is(outdated_text), debounced(one_sign, true)},
        {"destination dropped",
         [](const ModelHandle& m, const UserSettings& u, const Junction&) {
             return cmd::destination_drop_signmsg_refresh(m, u);
         },
         is(owed_text), is(outdated_text),
         debounced([](const Junction&) { return SignMsgRegenRequest::from_sign_with_announcement(std::nullopt, true); },
                   true)},
        {"automatic message shown or hidden: every sign at its point",
         [](const ModelHandle& m, const UserSettings& u, const Junction& j) {
             return cmd::refresh_after_signmsg_visibility_change(m, u, j.sign, false);
         },
         sign_owed_with_point, is(outdated), debounced([](const Junction& j) {
             return SignMsgRegenRequest::from_signs_with_announcement(std::vector<SignKey>{j.sign, j.beside}, true, true);
         })},
        {"manual message shown or hidden: that sign now",
         [](const ModelHandle& m, const UserSettings& u, const Junction& j) {
             return cmd::refresh_after_signmsg_visibility_change(m, u, j.sign, true);
         },
         sign_owed(one_sign, true), is(generated), is(generated)},
        {"signs of a changed sign type",
         [](const ModelHandle& m, const UserSettings& u, const Junction& j) {
             return cmd::refresh_signmsgs_for_signs(m, u, {j.sign}, false, true, false);
         },
         sign_owed(only_sign(false, false)), is(outdated), debounced([](const Junction& j) {
             return SignMsgRegenRequest::from_signs_with_announcement(std::vector<SignKey>{j.sign}, false, false);
         })},
        {"no signs of a changed sign type",
         [](const ModelHandle& m, const UserSettings& u, const Junction&) {
             return cmd::refresh_signmsgs_for_signs(m, u, {}, true, true, true);
         },
         is(nothing), is(nothing), is(nothing)},
        {"path network changed (what a batch pays at its close)",
         [](const ModelHandle& m, const UserSettings& u, const Junction&) {
             return cmd::refresh_signmsgs_for_pathnet_change(m, u);
         },
         is(generated), is(outdated), is(generated)},
        {"debounced regenerate command",
         [](const ModelHandle& m, const UserSettings& u, const Junction& j) {
             return executed(SignCmd{SignCmd::SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced{j.sign}}, m, u);
         },
         debounced(one_sign), debounced(one_sign), debounced(one_sign)},
        {"immediate regenerate command",
         [](const ModelHandle& m, const UserSettings& u, const Junction&) {
             return executed(SignCmd{SignCmd::SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate{}}, m, u);
         },
         is(generated), is(generated), is(generated)},
        {"generate for one sign command",
         [](const ModelHandle& m, const UserSettings& u, const Junction& j) {
             return executed(SignCmd{SignCmd::SignMsgGenerateForSign{j.sign}}, m, u);
         },
         is(generated), is(generated), is(generated)},
        {"remove all and regenerate command",
         [](const ModelHandle& m, const UserSettings& u, const Junction&) {
             return executed(SignCmd{SignCmd::SignMsgRemoveAllAndRegenerate{}}, m, u);
         },
         is(generated), is(generated), is(generated)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each column gets a fresh junction; the expected requests name that junction's
        // keys, so the operation records them.
        for (const auto& [column, expect] :
             {std::pair{Column::BatchOpen, row.batch_open}, std::pair{Column::AutomaticOff, row.automatic_off},
              std::pair{Column::AutomaticOn, row.automatic_on}}) {
            SCOPED_TRACE(column == Column::BatchOpen ? "batch open"
                         : column == Column::AutomaticOff ? "automatic updating off"
                                                          : "automatic updating on");
            std::optional<Outcome> want;
            const Outcome got = run_in(column, [&](const ModelHandle& m, const UserSettings& u, const Junction& j) {
                want = expect(j);
                return row.operation(m, u, j);
            });
            ASSERT_TRUE(want);
            EXPECT_EQ(got, *want) << "got " << describe(got) << "\nwant " << describe(*want);
        }
    }
}

// The messages as texts, sorted: a regeneration gives them new keys.
std::vector<std::string> message_texts(const lib_model::model::Model& model) {
    std::vector<std::string> out;
    for (const auto& [key, message] : model.sign_messages) out.push_back(lib_model::sign_msg::debug_text(message));
    std::ranges::sort(out);
    return out;
}

std::vector<lib_model::SignMsgKey> message_keys(const ModelHandle& model) {
    std::vector<lib_model::SignMsgKey> keys;
    for (const auto& [key, message] : model.read()->sign_messages) keys.push_back(key);
    return keys;
}

// Hiding a selection of automatic messages and undoing it with automatic updating on:
// each close of the batch hands the refresh of the signs at the messages' point to the
// regeneration job instead of regenerating every sign inside the command, and once the
// job has run the messages are those a whole regeneration keeping the marked states gives.
TEST(SignMsgRefresh, ASelectionBatchHandsItsSignsToTheJobAndTheirMessagesComeRight) {
    Junction j;
    // A sign at another point, which neither close may regenerate.
    const NodeIndex far = j.p.decision({0, 40});
    j.p.join(far, j.p.target({0, 60}, j.p.destination(3)));
    j.p.sign(j.type, SignCategory::Direction, far);
    ASSERT_TRUE(signmsg_generate_all(j.p.model, true, true));
    std::vector<lib_model::SignMsgKey> hidden;
    for (const auto& [key, message] : j.p.model.sign_messages) {
        if (message.sfk().sign == j.sign && message.is_automatic() && message.marked()) hidden.push_back(key);
    }
    ASSERT_FALSE(hidden.empty());
    const ModelHandle model(std::move(j.p.model));
    const UserSettings user;  // automatic updating on
    ASSERT_TRUE(user.auto_update_sign_msgs);
    const auto expected_request = SignMsgRegenRequest::from_signs_with_announcement(
        std::vector<SignKey>{j.sign, j.beside}, true, true);

    const auto run_pending = [&] {
        const auto pending = std::exchange(model.read()->debouncer->signmsg_regen.write()->pending, std::nullopt);
        ASSERT_TRUE(pending);
        EXPECT_EQ(*pending, expected_request) << debug_text(*pending);
        cmd::run_signmsg_regeneration_request(model, *pending);
    };
    // The messages a whole regeneration keeping marked states and manual messages gives.
    const auto whole = [&] {
        const std::string text = stored(model);
        auto copy = lib_utils::json::from_text<lib_model::model::Model>(text);
        EXPECT_TRUE(copy);
        EXPECT_TRUE(signmsg_generate_all(*copy, true, true));
        return message_texts(*copy);
    };

    auto hide = cmd::model::ModelCmd::set_sign_messages_visibility(*model.read(), hidden, false);
    ASSERT_TRUE(hide) << hide.error().message;
    const auto keys_before = message_keys(model);
    auto done = execute(*hide, model, user);
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(message_keys(model), keys_before);  // nothing regenerated inside the command
    EXPECT_FALSE(model.read()->sign_msgs_state_dirty);
    run_pending();
    EXPECT_EQ(message_texts(*model.read()), whole());

    const auto keys_hidden = message_keys(model);
    auto undone = done->inverse->execute(model, user);
    ASSERT_TRUE(undone) << undone.error().message;
    EXPECT_EQ(message_keys(model), keys_hidden);  // nor inside its undo
    EXPECT_FALSE(model.read()->sign_msgs_state_dirty);
    EXPECT_FALSE(model.read()->debouncer->signmsg_regen.read()->owed_by_batch);
    run_pending();
    const auto after_undo = message_texts(*model.read());
    EXPECT_EQ(after_undo, whole());
    for (const lib_model::SignMsgKey& key : hidden) EXPECT_FALSE(model.read()->sign_messages.contains(key));
    std::size_t shown = 0;
    for (const auto& [key, message] : model.read()->sign_messages) {
        shown += message.sfk().sign == j.sign && message.is_automatic() && message.marked();
    }
    EXPECT_EQ(shown, hidden.size());
}

// What an open batch owes, handed to the job when it closes: the same request as merging,
// each in its turn, every request the batch was owed (a shown or hidden automatic
// message owing its sign, keeping its marked state and announced), then the signs at
// the points of the shown or hidden ones (the same), and merging that into what the job
// already waits for. A sign removed before the close is still in it.
TEST(SignMsgRefresh, AClosingBatchHandsWhatItOwesAsMergingEachRequestInTurnWould) {
    using lib_model::debouncer::merge_regen_request;
    using lib_model::debouncer::merge_regen_request_for_signs;
    // Signs: 0 and 1 stand at the junction, 2 at a point of its own, 3 at another,
    // removed before the batch closes.
    struct Step {
        bool shown = false;  // a shown or hidden automatic message of the sign, else a sign request
        int sign = 0;
        bool keep = true;
        bool announce = true;
    };
    enum class Pending { None, SomeSigns, All };
    struct Case {
        const char* name;
        Pending pending;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"one message shown", Pending::None, {{true, 0}}},
        {"a request, then a message of its sign", Pending::None, {{false, 0, false, false}, {true, 0}}},
        {"a message, then a request of its sign", Pending::SomeSigns, {{true, 0}, {false, 0, false, false}}},
        {"messages here and there, one sign gone", Pending::SomeSigns,
         {{true, 2}, {false, 1, true, false}, {true, 3}, {true, 2}}},
        {"requests only", Pending::SomeSigns, {{false, 2, false, true}, {false, 0, true, false}}},
        {"into a whole regeneration waiting", Pending::All, {{true, 0}, {false, 2, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Junction j;
        const NodeIndex alone = j.p.decision({0, 40});
        j.p.join(alone, j.p.target({0, 60}, j.p.destination(3)));
        const NodeIndex other = j.p.decision({40, 40});
        j.p.join(other, j.p.target({60, 60}, j.p.destination(4)));
        const std::vector<SignKey> signs = {j.sign, j.beside, j.p.sign(j.type, SignCategory::Direction, alone),
                                            j.p.sign(j.type, SignCategory::Direction, other)};
        const ModelHandle model(std::move(j.p.model));
        const UserSettings user;  // automatic updating on
        std::optional<SignMsgRegenRequest> pending;
        if (c.pending == Pending::SomeSigns) {
            pending = SignMsgRegenRequest::from_signs_with_announcement(std::vector<SignKey>{signs[1], signs[2]},
                                                                        false, false);
        } else if (c.pending == Pending::All) {
            pending = SignMsgRegenRequest::from_sign_with_announcement(std::nullopt, false);
        }
        {
            const auto project = model.read();
            const auto state = project->debouncer->signmsg_regen.write();
            state->pending = pending;
            state->scheduled = pending.has_value();
        }
        // The rule: each request merged in turn into what is owed, then the signs at the
        // shown messages' points, then all of it into what waits.
        std::optional<SignMsgRegenRequest> owed;
        std::vector<SignKey> shown;
        cmd::open_signmsg_batch(model);
        for (const Step& step : c.steps) {
            const SignKey& sign = signs[static_cast<std::size_t>(step.sign)];
            if (step.shown) {
                ASSERT_TRUE(cmd::refresh_after_signmsg_visibility_change(model, user, sign, false));
                merge_regen_request_for_signs(owed, std::span<const SignKey>(&sign, 1), true, true);
                shown.push_back(sign);
            } else {
                ASSERT_TRUE(cmd::refresh_signmsgs_for_signs(model, user, {sign}, step.keep, true, step.announce));
                merge_regen_request(owed, SignMsgRegenRequest::from_signs_with_announcement(
                                              std::vector<SignKey>{sign}, step.keep, step.announce));
            }
        }
        ASSERT_TRUE(model.write()->signs.remove(signs[3]));
        std::vector<SignKey> at_points;
        {
            const auto project = model.read();
            std::set<lib_model::PathPointId> points;
            for (const SignKey& sign : shown) {
                if (const auto* found = project->signs.get(sign)) points.insert(found->decision_point);
            }
            for (const auto& point : points) {
                const auto keys = project->signs.keys_at_point(point);
                at_points.insert(at_points.end(), keys.begin(), keys.end());
            }
        }
        std::sort(at_points.begin(), at_points.end());
        if (!at_points.empty()) merge_regen_request_for_signs(owed, at_points, true, true);
        std::optional<SignMsgRegenRequest> expected = pending;
        if (owed) merge_regen_request(expected, std::move(*owed));

        ASSERT_TRUE(cmd::finish_signmsg_batch(model, user));
        const auto state = *model.read()->debouncer->signmsg_regen.read();
        ASSERT_TRUE(state.pending);
        ASSERT_TRUE(expected);
        EXPECT_EQ(*state.pending, *expected) << debug_text(*state.pending) << "\n" << debug_text(*expected);
        EXPECT_TRUE(state.owes_nothing());
        EXPECT_TRUE(state.scheduled);
    }
}

// --- The regeneration job ------------------------------------------------------------------

TEST(RegenerationJob, BracketsItsSignsAndLogsTheRequest) {
    auto& log = test_help::NoticeLog::install();
    Junction j;
    const SignKey gone = SignKey::new_v4();
    model_fixture::Listener listener(j.p.model);
    const ModelHandle model(std::move(j.p.model));
    const auto [first, second] = std::minmax(j.sign, j.beside);

    const auto one = SignMsgRegenRequest::from_sign_with_announcement(j.sign, true);
    cmd::run_signmsg_regeneration_request(model, one);
    // The direction signs of one point are generated together: both are announced.
    EXPECT_EQ(texts(announced(listener, model)),
              texts({entered(j.sign), Msg{Msg::SignUpdated{first}}, Msg{Msg::SignUpdated{second}}, exited(j.sign)}));
    const std::string text = debug_text(one);
    const auto lines = job_lines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "TRACE|lib_model::commands::sign|signmsg regeneration started: request=" + text);
    EXPECT_TRUE(lines[1].starts_with("TRACE|lib_model::commands::sign|signmsg regeneration finished: request=" +
                                         text + ", elapsed="))
        << lines[1];

    // A sign removed before the job ran is skipped; the brackets still name it.
    cmd::run_signmsg_regeneration_request(model, SignMsgRegenRequest::from_sign_with_announcement(gone, true));
    EXPECT_EQ(texts(announced(listener, model)), texts({entered(gone), exited(gone)}));

    // Two signs: the brackets name none; each regenerated sign is announced.
    cmd::run_signmsg_regeneration_request(
        model, SignMsgRegenRequest::from_signs_with_announcement(std::vector<SignKey>{j.sign, j.beside}, true, true));
    EXPECT_EQ(announced(listener, model),
              (std::vector<Msg>{entered(std::nullopt), Msg{Msg::SignUpdated{first}}, Msg{Msg::SignUpdated{second}},
                                exited(std::nullopt)}));
}

TEST(RegenerationJob, AFailedGenerationIsLoggedAndStillLeavesTheState) {
    auto& log = test_help::NoticeLog::install();
    Junction j;
    auto type = j.p.model.sign_types.remove(j.type);
    model_fixture::Listener listener(j.p.model);
    const ModelHandle model(std::move(j.p.model));
    const auto request = SignMsgRegenRequest::from_sign_with_announcement(std::nullopt, true);

    cmd::run_signmsg_regeneration_request(model, request);
    EXPECT_EQ(texts(announced(listener, model)), texts({entered(std::nullopt), exited(std::nullopt)}));
    const auto lines = job_lines(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with("TRACE|lib_model::commands::sign|signmsg regeneration started"));
    EXPECT_TRUE(lines[1].starts_with("ERROR|lib_model::commands::sign|signmsg regeneration failed: request=" +
                                     debug_text(request) + ", error=Unable to get signtype"))
        << lines[1];
    EXPECT_TRUE(lines[2].starts_with("TRACE|lib_model::commands::sign|signmsg regeneration finished"));
    EXPECT_TRUE(model.read()->sign_msgs_state_dirty);

    // The next request runs normally.
    model.write()->sign_types.insert(j.type, std::move(*type));
    cmd::run_signmsg_regeneration_request(model, request);
    EXPECT_FALSE(model.read()->sign_msgs_state_dirty);
    EXPECT_TRUE(has_automatic(model));
}

// Three requests in a burst: one job runs the merged request.
TEST(RegenerationJob, ABurstOfRequestsGivesOneRegeneration) {
    Junction j;
    model_fixture::Listener listener(j.p.model);
    const ModelHandle model(std::move(j.p.model));
    const auto watch = model.read()->debouncer->worker_watch();
    for (const SignKey& sign : {j.sign, j.beside, j.sign}) {
        cmd::enqueue_signmsg_regeneration_request(model, SignMsgRegenRequest::from_sign_with_announcement(sign, true));
    }
    {
        const auto project = model.read();
        const auto state = *project->debouncer->signmsg_regen.read();
        EXPECT_TRUE(state.scheduled);
        EXPECT_EQ(state.pending, SignMsgRegenRequest::from_signs_with_announcement(
                                     std::vector<SignKey>{j.sign, j.beside}, true, true));
    }
    // Restarting the timer with no delay (the queued regeneration covers the new entry).
    {
        const auto project = model.write();
        project->debouncer->delay = std::chrono::nanoseconds(0);
        project->debouncer->schedule_stacked_action(lib_model::debouncer::OrderedActionTag::A_8,
                                                   lib_model::debouncer::OrderedActionTag::A_8, [] {});
    }
    const auto [first, second] = std::minmax(j.sign, j.beside);
    const auto msgs = listener.take(4);
    EXPECT_EQ(texts(msgs), texts({entered(std::nullopt), Msg{Msg::SignUpdated{first}},
                                      Msg{Msg::SignUpdated{second}}, exited(std::nullopt)}));
    ASSERT_TRUE(watch.wait_until_no_workers(kHang));
    EXPECT_TRUE(announced(listener, model).empty());
    EXPECT_EQ(*model.read()->debouncer->signmsg_regen.read(), lib_model::debouncer::SignMsgRegenState{});
}

// Holds the first job in its "started" record until the test opens the gate. One
// instance, never destroyed (threads of later tests may still log through it), armed
// afresh by each run of the test.
class GateLogger final : public lib_utils::log::Logger {
public:
    using Started = lib_utils::Sender<std::pair<std::string, std::thread::id>>;

    // Routes the process's records here; the next "started" record waits for the gate.
    static GateLogger& arm(Started started, lib_utils::Receiver<int> gate) {
        static GateLogger& logger = *new GateLogger();
        {
            std::lock_guard lock(logger.mutex_);
            logger.started_ = std::move(started);
            logger.gate_ = std::make_shared<lib_utils::Receiver<int>>(std::move(gate));
            logger.hold_first_ = true;
        }
        lib_utils::test_help::ForwardingLogger::route_to(logger);
        return logger;
    }
    // No record waits any more and the channels are let go.
    void disarm() {
        std::lock_guard lock(mutex_);
        started_.reset();
        gate_.reset();
        hold_first_ = false;
    }

    bool enabled(const lib_utils::log::Metadata&) const override { return true; }
    void log(const lib_utils::log::Record& record) override {
        const std::string text(record.message);
        if (!text.starts_with("signmsg regeneration started")) return;
        std::optional<Started> started;
        std::shared_ptr<lib_utils::Receiver<int>> gate;
        {
            std::lock_guard lock(mutex_);
            started = started_;
            if (std::exchange(hold_first_, false)) gate = gate_;
        }
        if (started) (void)started->send({text, std::this_thread::get_id()});
        if (gate) (void)gate->recv_timeout(kHang);
    }
    void flush() override {}

private:
    GateLogger() = default;

    std::mutex mutex_;
    std::optional<Started> started_;
    std::shared_ptr<lib_utils::Receiver<int>> gate_;
    bool hold_first_ = false;
};

TEST(RegenerationJob, ARequestWhileTheJobRunsRunsRightAfterItOnTheSameThread) {
    auto [started_tx, started] = lib_utils::channel<std::pair<std::string, std::thread::id>>();
    auto [gate_tx, gate] = lib_utils::channel<int>();
    GateLogger& logger = GateLogger::arm(std::move(started_tx), std::move(gate));
    // However this test ends, a later test's job is never held at the gate.
    struct Disarm {
        GateLogger& logger;
        ~Disarm() { logger.disarm(); }
    } const disarm{logger};

    Junction j;
    j.p.model.debouncer->delay = std::chrono::nanoseconds(0);
    const ModelHandle model(std::move(j.p.model));
    const auto watch = model.read()->debouncer->worker_watch();
    cmd::enqueue_signmsg_regeneration_request(model, SignMsgRegenRequest::from_sign_with_announcement(j.sign, true));
    const auto first = started.recv_timeout(kHang);
    ASSERT_TRUE(first);
    EXPECT_NE(first->first.find(lib_model::debug_text(j.sign)), std::string::npos);

    // A new schedule would now wait a day: the running job must take the request itself.
    model.write()->debouncer->delay = kNever;
    const auto next = SignMsgRegenRequest::from_sign_with_announcement(j.beside, true);
    cmd::enqueue_signmsg_regeneration_request(model, next);
    {
        const auto project = model.read();
        const auto state = *project->debouncer->signmsg_regen.read();
        EXPECT_TRUE(state.running);
        EXPECT_FALSE(state.scheduled);
        EXPECT_EQ(state.pending, next);
    }
    (void)gate_tx.send(1);
    const auto second = started.recv_timeout(kHang);
    ASSERT_TRUE(second);
    EXPECT_NE(second->first.find(lib_model::debug_text(j.beside)), std::string::npos);
    EXPECT_EQ(second->second, first->second);
    ASSERT_TRUE(watch.wait_until_no_workers(kHang));
    EXPECT_FALSE(model.read()->debouncer->signmsg_regen.read()->running);
}

// A whole regeneration keeps the write lock only to swap its messages in: it stages
// while another thread reads the model (a frame drawing), waits for that reader only
// to install, and then leaves the messages a regeneration under the write lock leaves.
TEST(RegenerationJob, AWholeRegenerationStagesWhileAViewReadsAndWaitsOnlyToSwapItsMessagesIn) {
    Junction j;
    const ModelHandle model(std::move(j.p.model));
    model.write()->sign_msgs_state_dirty = true;
    lib_utils::timeline::Recorder recorder;
    lib_utils::timeline::install_recorder(&recorder);
    const auto prepared = [&] {
        const auto spans = recorder.spans();
        return std::ranges::any_of(spans, [](const auto& span) { return span.name == "installation prepared"; });
    };

    std::promise<void> reading;
    std::promise<void> done_reading;
    std::jthread view([&] {
        const auto guard = model.read();
        reading.set_value();
        done_reading.get_future().wait();
    });
    reading.get_future().wait();
    cmd::start_signmsg_regeneration_now(model, SignMsgRegenRequest::from_sign_with_announcement(std::nullopt, true));
    const bool staged_beside_the_view = lib_utils::test_help::wait_until(prepared, kHang);
    // Only the swap waits for the view.
    const bool waits_to_swap = lib_utils::test_help::wait_until([&] { return model.writer_waiting(); }, kHang);
    const bool untouched_meanwhile = model.read()->sign_messages.empty();
    done_reading.set_value();
    view.join();
    EXPECT_TRUE(staged_beside_the_view);
    EXPECT_TRUE(waits_to_swap);
    EXPECT_TRUE(untouched_meanwhile);

    EXPECT_TRUE(lib_utils::test_help::wait_until([&] { return !model.read()->sign_msgs_state_dirty; }, kHang));
    const auto watch = model.read()->debouncer->worker_watch();
    ASSERT_TRUE(watch.wait_until_no_workers(kHang));
    lib_utils::timeline::install_recorder(nullptr);
    const auto installed = model.read()->sign_messages.size();
    EXPECT_GT(installed, 0u);
    ASSERT_TRUE(lib_model::model::signmsg_generate_all(*model.write(), true, true));
    EXPECT_EQ(model.read()->sign_messages.size(), installed);
}

// An edit that waits for the write lock while a whole regeneration stages goes first:
// the staging stops, the edit runs, and the job stages again from the edited model, so
// that what it installs is what a regeneration after the edit makes.
TEST(RegenerationJob, AnEditWaitingDuringTheStagingGoesFirstAndIsTakenIn) {
    Junction j;
    const ModelHandle model(std::move(j.p.model));
    model.write()->sign_msgs_state_dirty = true;
    std::promise<void> reading;
    std::promise<void> done_reading;
    std::jthread view([&] {
        const auto guard = model.read();
        reading.set_value();
        done_reading.get_future().wait();
    });
    reading.get_future().wait();
    // The edit waits behind the view, then removes one of the point's two signs.
    std::jthread edit([&] { ASSERT_TRUE(model.write()->sign_remove(j.beside)); });
    ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return model.writer_waiting(); }, kHang));
    cmd::start_signmsg_regeneration_now(model, SignMsgRegenRequest::from_sign_with_announcement(std::nullopt, true));
    done_reading.set_value();
    view.join();
    edit.join();

    EXPECT_TRUE(lib_utils::test_help::wait_until([&] { return !model.read()->sign_msgs_state_dirty; }, kHang));
    const auto watch = model.read()->debouncer->worker_watch();
    ASSERT_TRUE(watch.wait_until_no_workers(kHang));
    const auto project = model.read();
    EXPECT_FALSE(project->signs.contains(j.beside));
    EXPECT_FALSE(project->sign_messages.empty());
    for (const auto& [key, message] : project->sign_messages) EXPECT_EQ(message.sfk().sign, j.sign);
}

TEST(RegenerationJob, DroppingTheModelEndsTheScheduledJobUnrun) {
    Junction j;
    std::optional<ModelHandle> model(std::in_place, std::move(j.p.model));
    const auto watch = (*model).read()->debouncer->worker_watch();
    const auto weak = model->downgrade();
    cmd::enqueue_signmsg_regeneration_request(*model, SignMsgRegenRequest::from_sign_with_announcement(j.sign, true));
    model.reset();
    // The queued job held the model weakly: the model is gone and its worker ended.
    EXPECT_FALSE(weak.upgrade());
    EXPECT_TRUE(watch.wait_until_no_workers(kHang));
}

// --- Regenerating at once ------------------------------------------------------------------

TEST(RegenerationCommands, AFailureStillLeavesTheStateAndChangesNoMessage) {
    struct Case {
        const char* name;
        std::function<SignCmd(const Junction&)> command;
        bool names_sign;
    };
    const std::vector<Case> cases = {
        {"immediate", [](const Junction&) { return SignCmd{SignCmd::SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate{}}; },
         false},
        {"one sign", [](const Junction& j) { return SignCmd{SignCmd::SignMsgGenerateForSign{j.sign}}; }, true},
        {"remove all and regenerate", [](const Junction&) { return SignCmd{SignCmd::SignMsgRemoveAllAndRegenerate{}}; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Junction j;
        SignMsgManual manual;
        manual.sfk = {j.sign, 0};
        manual.selected = true;
        (void)j.p.message({manual});
        j.p.model.sign_msgs_state_dirty = true;
        (void)j.p.model.sign_types.remove(j.type);
        model_fixture::Listener listener(j.p.model);
        const ModelHandle model(std::move(j.p.model));
        const std::string before = stored(model);
        auto done = execute(c.command(j), model, UserSettings{});
        ASSERT_FALSE(done);
        const std::optional<SignKey> named = c.names_sign ? std::optional(j.sign) : std::nullopt;
        EXPECT_EQ(texts(announced(listener, model)), texts({entered(named), exited(named)}));
        EXPECT_EQ(stored(model), before);
    }
}

// Manual messages and overrides are user data: undoing a removal followed by a
// regeneration gives back every message under its own key, and the outdated flag.
TEST(RegenerationCommands, RemoveAllAndRegenerateUndoesExactly) {
    Junction j;
    ASSERT_TRUE(signmsg_generate_all(j.p.model, true, true));
    SignMsgManual manual;
    manual.sfk = {j.beside, 0};
    manual.distance = 7.0f;
    manual.selected = true;
    const auto manual_key = j.p.message({manual});
    j.p.model.sign_msgs_state_dirty = true;
    const ModelHandle model(std::move(j.p.model));
    const std::string original = stored(model);

    auto done = execute(SignCmd{SignCmd::SignMsgRemoveAllAndRegenerate{}}, model, UserSettings{});
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_FALSE(model.read()->sign_messages.contains(manual_key));
    EXPECT_TRUE(has_automatic(model));
    EXPECT_FALSE(model.read()->sign_msgs_state_dirty);

    auto undone = done->inverse->execute(model, UserSettings{});
    ASSERT_TRUE(undone) << undone.error().message;
    EXPECT_EQ(stored(model), original);

    auto redone = undone->inverse->execute(model, UserSettings{});
    ASSERT_TRUE(redone) << redone.error().message;
    EXPECT_FALSE(model.read()->sign_messages.contains(manual_key));
}

}  // namespace

}  // namespace signmsg_regeneration_test
