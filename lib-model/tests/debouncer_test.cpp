// The debouncer's queue of delayed actions and its worker threads, and the merging of
// sign-message regeneration requests. Workers that must not run within a test wait for
// a day; every wait of a test has a bound that only a hang reaches.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/debouncer/debouncer.hpp"
#include "lib_utils/channel.hpp"

namespace debouncer_test {

namespace {

using lib_model::SignKey;
using lib_model::debouncer::Debouncer;
using lib_model::debouncer::SignMsgRegenAnnouncement;
using lib_model::debouncer::SignMsgRegenRequest;
using lib_model::debouncer::SignMsgRegenState;
using lib_model::debouncer::TaggedAction;
using lib_model::debouncer::merge_regen_request;
using lib_model::debouncer::merge_regen_request_for_signs;
using Tag = lib_model::debouncer::OrderedActionTag;
using All = SignMsgRegenRequest::All;
using Signs = SignMsgRegenRequest::Signs;

constexpr std::chrono::hours kNever{24};
constexpr std::chrono::seconds kHang{30};

// The heap's storage order is not a sorted order, so the ids are copied and sorted to get a result
// that can be compared. The mutex is held while reading because worker threads use the same queue.
// Ids come out as bit values: A_1 is 1, A_2 is 2, A_3 is 4 and A_8 is 128.
std::vector<int> queued_ids(const Debouncer& debouncer) {
    std::lock_guard lock(debouncer.actions->mutex);
    std::vector<int> ids;
    for (const TaggedAction& entry : debouncer.actions->heap) ids.push_back(entry.action_id.bits);
    std::ranges::sort(ids, std::greater<>());
    return ids;
}

// Set flags are joined by " | ", and an empty tag prints as 0x0. An entry's text shows its two
// tags but nothing of its callable.
TEST(Debouncer, TagsAndEntriesPrintTheirFlags) {
    EXPECT_EQ(debug_text(Tag::A_1 | Tag::A_8), "OrderedActionTag(A_1 | A_8)");
    EXPECT_EQ(debug_text(Tag::NONE), "OrderedActionTag(0x0)");
    EXPECT_EQ(debug_text(TaggedAction{[] {}, Tag::A_8, Tag::A_8}),
              "StackedAction { action_id: OrderedActionTag(A_8), overrides: OrderedActionTag(A_8) }");
}

// Which entries a new action replaces, and when a queued entry covers the new action.
// Nothing runs: the workers wait for a day and are ended with the debouncer.
TEST(Debouncer, QueueKeepsReplacesOrDropsByTheirTags) {
    struct Case {
        const char* name;
        std::vector<std::pair<Tag, Tag>> queued;  // (action id, overrides)
        Tag id;
        Tag overrides;
        std::vector<int> after;  // queued ids, highest first
    };
    // An entry goes when its id lies within the new action's overrides: A_1 | A_2 takes the
    // entries 1 and 2 and leaves only the new 4. Empty overrides contain nothing but the empty id,
    // so in the last case the NONE entry goes and A_2 stays.
    const std::vector<Case> cases = {
        {"a second regeneration is covered by the first", {{Tag::A_8, Tag::A_8}}, Tag::A_8, Tag::A_8, {128}},
        {"overrides remove two entries", {{Tag::A_1, Tag::NONE}, {Tag::A_2, Tag::NONE}}, Tag::A_3,
         Tag::A_1 | Tag::A_2, {4}},
        {"different ids stay side by side", {{Tag::A_1, Tag::NONE}}, Tag::A_3, Tag::NONE, {4, 1}},
        {"an empty id is covered by any entry", {{Tag::A_1, Tag::NONE}}, Tag::NONE, Tag::NONE, {1}},
        {"empty overrides remove only entries with an empty id",
         {{Tag::NONE, Tag::NONE}, {Tag::A_2, Tag::NONE}}, Tag::A_1, Tag::NONE, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is shared by the test and every queued action, and it must outlive the
        // debouncer because it is read after the debouncer is gone. It is atomic since an action
        // would run on a worker thread.
        auto ran = std::make_shared<std::atomic<int>>(0);
        // Declared outside the block below, so that the workers can still be watched once the
        // debouncer itself has been destroyed.
        std::optional<lib_model::debouncer::WorkerWatch> watch;
        {
            Debouncer debouncer;
            debouncer.delay = kNever;
            watch = debouncer.worker_watch();
            {
                // The entries are put straight into the heap, so the setup is not itself subject
                // to the replacing rules and starts no worker. The lock has to end with this
                // block, as queued_ids takes the same mutex later.
                std::lock_guard lock(debouncer.actions->mutex);
                for (const auto& [id, overrides] : c.queued) {
                    debouncer.actions->heap.push_back(TaggedAction{[ran] { *ran += 1; }, id, overrides});
                }
                // Pushing to the vector does not keep the heap order, so it is rebuilt here by id
                // bits with the highest id in front, the order in which entries are run.
                std::ranges::make_heap(debouncer.actions->heap, {}, [](const TaggedAction& e) { return e.action_id.bits; });
            }
            debouncer.schedule_stacked_action(c.id, c.overrides, [ran] { *ran += 1; });
            EXPECT_EQ(queued_ids(debouncer), c.after);
            // Covered or not, the timer restarts: the next schedule aborts this worker.
            const auto first = debouncer.abort_handle.read()->value().aborted;
            // The handle is replaced by this call, which is why the flag of the earlier worker was
            // fetched before it. The queue is not compared again, so it does not matter what this
            // action adds.
            debouncer.schedule_stacked_action(Tag::A_8, Tag::NONE, [ran] { *ran += 1; });
            EXPECT_TRUE(*first);
        }
        // The last copy gone: the waiting workers end and the queue is dropped unrun.
        EXPECT_TRUE(watch->wait_until_no_workers(kHang));
        // Read only after the wait above: while a worker is still alive, a zero would not prove
        // that nothing will run.
        EXPECT_EQ(*ran, 0);
    }
}

// Three schedules start three workers, but each schedule aborts the worker before it, so only the
// last one reaches the queue and it finds all three entries there.
TEST(Debouncer, TheLastWorkerRunsTheQueueHighestIdFirstOnItsOwnThread) {
    auto [tx, rx] = lib_utils::channel<std::pair<int, std::thread::id>>();
    Debouncer debouncer;
    const auto watch = debouncer.worker_watch();
    // Each action reports its number together with the thread it ran on, so the test can check the
    // order and the thread from the same message.
    const auto action = [tx = tx](int id) {
        return [tx, id] { (void)tx.send({id, std::this_thread::get_id()}); };
    };
    debouncer.delay = kNever;
    debouncer.schedule_stacked_action(Tag::A_1, Tag::NONE, action(1));
    debouncer.schedule_stacked_action(Tag::A_3, Tag::NONE, action(3));
    // The delay is read when an action is scheduled, so this affects only the worker started next.
    // The two earlier ones keep waiting their day until they are aborted.
    debouncer.delay = std::chrono::nanoseconds(0);
    // The entries were queued as A_1, A_3, A_2 with bits 1, 4 and 2. Running the highest first
    // gives 3, 2, 1, which is neither the order of queueing nor its reverse.
    debouncer.schedule_stacked_action(Tag::A_2, Tag::NONE, action(2));
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        auto got = rx.recv_timeout(kHang);
        ASSERT_TRUE(got);
        EXPECT_NE(got->second, std::this_thread::get_id());
        order.push_back(got->first);
    }
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    // The two aborted workers ran nothing and ended; so did the one that ran.
    EXPECT_TRUE(watch.wait_until_no_workers(kHang));
    EXPECT_TRUE(queued_ids(debouncer).empty());
}

// An entry queued while a worker runs is run by that worker at once: the worker started
// for it would wait a day.
TEST(Debouncer, ARunningWorkerTakesWhatIsQueuedMeanwhile) {
    // The three channels fix the order between the threads: the first tells that the action is
    // running, the gate holds it there, and the last tells that the second action has run.
    auto [started_tx, started] = lib_utils::channel<int>();
    auto [gate_tx, gate] = lib_utils::channel<int>();
    auto [second_tx, second] = lib_utils::channel<int>();
    std::optional<lib_model::debouncer::WorkerWatch> watch;
    {
        Debouncer debouncer;
        watch = debouncer.worker_watch();
        debouncer.delay = std::chrono::nanoseconds(0);
        // The gate's receiver is moved into a shared pointer, so copies of this action would share
        // the one receiver. Its wait is bounded, so a test that stops early does not leave the
        // worker blocked for good.
        debouncer.schedule_stacked_action(Tag::A_8, Tag::A_8,
                                          [started_tx = started_tx, gate = std::make_shared<decltype(gate)>(
                                                                        std::move(gate))] {
                                              (void)started_tx.send(1);
                                              (void)gate->recv_timeout(kHang);
                                          });
        // The second action may be scheduled only after the first has started. Before that the
        // first entry would still be queued and would cover a second A_8, and the schedule would
        // abort the worker still waiting.
        ASSERT_TRUE(started.recv_timeout(kHang));
        debouncer.delay = kNever;
        // This starts a worker with a delay of a day, so a message arriving within the 30 seconds
        // allowed below can only come from the worker already running. It also shows that aborting
        // does not stop a worker that is past its wait.
        debouncer.schedule_stacked_action(Tag::A_8, Tag::A_8, [second_tx = second_tx] { (void)second_tx.send(2); });
        (void)gate_tx.send(1);
        EXPECT_TRUE(second.recv_timeout(kHang));
    }
    EXPECT_TRUE(watch->wait_until_no_workers(kHang));
}

TEST(Debouncer, DroppingTheModelsDebouncerEndsAWaitingWorkerWithoutRunningIt) {
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> held = token;
    std::optional<lib_model::debouncer::WorkerWatch> watch;
    {
        Debouncer debouncer;
        watch = debouncer.worker_watch();
        debouncer.delay = kNever;
        // The token is moved into the action, which becomes its only owner. The weak pointer
        // therefore expires exactly when the action is destroyed.
        debouncer.schedule_stacked_action(Tag::A_8, Tag::A_8, [token = std::move(token)] { *token = 1; });
    }
    // Wait first, then look at the token: a worker that has not ended yet could still be keeping
    // the queue, and with it the action, alive.
    EXPECT_TRUE(watch->wait_until_no_workers(kHang));
    EXPECT_TRUE(held.expired());
}

TEST(Debouncer, DelayFromMillisecondsIsCappedFarInsideTheClock) {
    Debouncer debouncer;
    debouncer.set_delay_ms(1'800);
    EXPECT_EQ(debouncer.delay, lib_model::debouncer::kDefaultDelay);
    // This many milliseconds, about 1.8e19, would overflow a 64-bit count of nanoseconds, so the
    // value has to be capped before it is converted.
    debouncer.set_delay_ms(UINT64_MAX);
    EXPECT_EQ(debouncer.delay, std::chrono::milliseconds(lib_model::debouncer::kMaxDelayMs));
}

// --- Regeneration requests -----------------------------------------------------------------

const SignKey kA = SignKey::new_v4();
// The keys are random and differ from run to run, so no expectation may rest on how they sort
// relative to each other.
const SignKey kB = SignKey::new_v4();
const SignKey kC = SignKey::new_v4();

// The first map holds each sign's keep flag. The default and the second map form the announcement,
// where an override decides for its sign and the default for signs without one.
SignMsgRegenRequest signs(std::map<SignKey, bool> keep, bool by_default, std::map<SignKey, bool> overrides) {
    return SignMsgRegenRequest{Signs{std::move(keep), SignMsgRegenAnnouncement{by_default, std::move(overrides)}}};
}
// A request for all signs has no keep flags, only an announcement.
SignMsgRegenRequest all(bool by_default, std::map<SignKey, bool> overrides = {}) {
    return SignMsgRegenRequest{All{SignMsgRegenAnnouncement{by_default, std::move(overrides)}}};
}

TEST(SignMsgRegenRequest, MergesKindsAndAnnouncements) {
    struct Case {
        const char* name;
        std::optional<SignMsgRegenRequest> pending;
        SignMsgRegenRequest incoming;
        SignMsgRegenRequest merged;
    };
    // In the second case kA's keep flag becomes true && false = false, while kB is new and brings
    // its own true. In the third, kB has no override, so the incoming default is written down as
    // one for it, and kA, already held, gets none. The last case shows that a new request for all
    // also drops the overrides held before.
    const std::vector<Case> cases = {
        {"nothing pending", std::nullopt, signs({{kA, true}}, false, {{kA, true}}),
         signs({{kA, true}}, false, {{kA, true}})},
        {"signs into signs: keep only when both keep, new overrides win",
         signs({{kA, true}}, false, {{kA, false}}), signs({{kA, false}, {kB, true}}, false, {{kA, true}, {kB, true}}),
         signs({{kA, false}, {kB, true}}, false, {{kA, true}, {kB, true}})},
        {"a new sign without override takes the new default", signs({{kA, true}}, true, {}),
         signs({{kB, true}}, true, {}), signs({{kA, true}, {kB, true}}, true, {{kB, true}})},
        {"all replaces signs and their announcement", signs({{kA, true}}, false, {{kA, true}}), all(true),
         all(true)},
        {"signs into all: all stays, its default stays, the sign is announced", all(false),
         signs({{kC, true}}, false, {{kC, true}}), all(false, {{kC, true}})},
        {"all into all", all(true, {{kA, false}}), all(false), all(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The held request is set directly, so each case starts from exactly that state. What
        // merge returns is left to the test of the scheduling flags below.
        SignMsgRegenState state;
        state.pending = c.pending;
        (void)state.merge(c.incoming);
        ASSERT_TRUE(state.pending);
        EXPECT_EQ(*state.pending, c.merged) << debug_text(*state.pending);
    }
}

// Merging a list of signs at once is merging the request made of them: every held
// state against lists with repeats, signs held and new, both flags either way.
TEST(SignMsgRegenRequest, MergingSignsAtOnceEqualsMergingTheirRequest) {
    // Five held states, five lists and two flags either way make 100 combinations. The lists
    // include an empty one and ones that repeat a sign, such as kC twice in a row or kA at both
    // ends.
    const std::vector<std::optional<SignMsgRegenRequest>> held = {
        std::nullopt,
        all(false),
        all(true, {{kA, false}}),
        signs({{kA, true}}, false, {{kA, false}}),
        signs({{kA, false}, {kC, true}}, true, {{kC, false}}),
    };
    const std::vector<std::vector<SignKey>> lists = {{}, {kA}, {kB, kA}, {kC, kC, kB}, {kA, kB, kC, kA}};
    for (const auto& pending : held) {
        for (const auto& list : lists) {
            for (const bool keep : {false, true}) {
                for (const bool announce : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << (pending ? debug_text(*pending) : "nothing") << " + "
                                                      << list.size() << " signs, keep " << keep << ", announce "
                                                      << announce);
                    // Merging changes its first argument in place, so both ways start from their
                    // own copy of the held request.
                    std::optional<SignMsgRegenRequest> expected = pending;
                    merge_regen_request(expected, SignMsgRegenRequest::from_signs_with_announcement(list, keep, announce));
                    std::optional<SignMsgRegenRequest> merged = pending;
                    merge_regen_request_for_signs(merged, list, keep, announce);
                    EXPECT_EQ(merged, expected);
                }
            }
        }
    }
}

// Long requests merged into long held ones, their signs interleaved, repeated, held
// already and new, in and out of order: each sign's flags as the merge rules give them
// sign by sign.
TEST(SignMsgRegenRequest, LongInterleavedMergesSetEverySignByTheRules) {
    std::vector<SignKey> keys;
    // 7 and 40 share no factor, so i * 7 % 40 takes each value from 0 to 39 once but out of order:
    // i = 5 gives 35 and i = 6 gives 2. Walking the vector is thus not walking the keys by these
    // values.
    for (std::uint64_t i = 0; i < 40; ++i) keys.push_back(SignKey(lib_utils::Uuid::from_u64_pair(i * 7 % 40, i)));
    std::map<SignKey, bool> held_keep;
    std::map<SignKey, bool> held_announce;
    // Every third key is held. The two flags differ in pattern: key 0 has both set, key 3 neither,
    // and key 6 keep only.
    for (std::size_t i = 0; i < keys.size(); i += 3) {
        held_keep[keys[i]] = i % 2 == 0;
        held_announce[keys[i]] = i % 4 == 0;
    }
    std::optional<SignMsgRegenRequest> pending = signs(held_keep, false, held_announce);
    std::map<SignKey, bool> want_keep = held_keep;
    std::map<SignKey, bool> want_announce = held_announce;
    // A request of its own, then a list (out of order, with repeats) at once.
    std::map<SignKey, bool> keep_of;
    std::map<SignKey, bool> announce_of;
    // Every second key is requested, so keys whose index divides by 6 are in both. For these the
    // held keep flag is true and the new one false, so the result is false. Key 2 is new and takes
    // its own true.
    for (std::size_t i = 0; i < keys.size(); i += 2) {
        keep_of[keys[i]] = i % 3 != 0;
        announce_of[keys[i]] = i % 5 == 0;
    }
    // The incoming default is true and the held one false. The comparison at the end expects
    // false, so merging signs into signs leaves the held default as it is.
    merge_regen_request(pending, signs(keep_of, true, announce_of));
    for (const auto& [sign, keep] : keep_of) {
        want_announce[sign] = announce_of.at(sign);
        // try_emplace stores the flag only for a new sign and otherwise leaves the held value
        // alone, so the two flags can then be combined.
        const auto [it, added] = want_keep.try_emplace(sign, keep);
        if (!added) it->second = it->second && keep;
    }
    // The list mixes signs known only from the held request (39), only from the second request
    // (20, 38), from both (0) and from neither (1, 5), with 1 given twice.
    const std::vector<SignKey> list{keys[39], keys[1], keys[20], keys[1], keys[5], keys[38], keys[0]};
    merge_regen_request_for_signs(pending, list, false, true);
    for (const SignKey& sign : list) {
        want_announce[sign] = true;
        // The list's keep flag is false, so a sign ends up false whether it is new or was held
        // with true.
        const auto [it, added] = want_keep.try_emplace(sign, false);
        if (!added) it->second = false;
    }
    ASSERT_TRUE(pending);
    EXPECT_EQ(*pending, signs(want_keep, false, want_announce)) << debug_text(*pending);
}

// The result of merge tells the caller whether it has to schedule the action. Only the first
// request of a burst gets true; later ones, also of the other kind, just join the pending request.
TEST(SignMsgRegenRequest, TheFirstRequestOfABurstSchedulesUntilTheActionStarts) {
    SignMsgRegenState state;
    EXPECT_TRUE(state.merge(all(true)));
    EXPECT_FALSE(state.merge(all(true)));
    EXPECT_FALSE(state.merge(signs({{kA, true}}, false, {})));
    EXPECT_TRUE(state.scheduled);
    // The action started: a request while the job runs only merges.
    state.scheduled = false;
    // The test plays the action's part by hand: it clears the scheduled flag, takes the pending
    // request and marks the job as running.
    state.pending.reset();
    state.running = true;
    // Nothing is scheduled at this point, so it is the running flag alone that makes this false.
    // The request is kept as pending and not lost.
    EXPECT_FALSE(state.merge(all(true)));
    EXPECT_TRUE(state.pending);
    // The job ended: the next request schedules again.
    state.running = false;
    state.pending.reset();
    EXPECT_TRUE(state.merge(all(true)));
}

TEST(SignMsgRegenRequest, BuildersAndTextForm) {
    // Flags are kept per sign, so a sign given twice makes one entry. The announce flag becomes an
    // override for that sign, and the default stays false.
    const std::vector<SignKey> twice{kA, kA};
    EXPECT_EQ(SignMsgRegenRequest::from_signs_with_announcement(twice, false, true),
              signs({{kA, false}}, false, {{kA, true}}));
    // With no signs there is nothing the two flags could apply to, so the announce flag of true
    // leaves no trace, not even in the default.
    EXPECT_EQ(SignMsgRegenRequest::from_signs_with_announcement(std::vector<SignKey>{}, true, true),
              signs({}, false, {}));
    EXPECT_EQ(SignMsgRegenRequest::from_sign_with_announcement(kA, false), signs({{kA, true}}, false, {{kA, false}}));
    // Having no sign means all signs, and here the announce flag becomes the default instead of an
    // override.
    EXPECT_EQ(SignMsgRegenRequest::from_sign_with_announcement(std::nullopt, true), all(true));
    EXPECT_EQ(SignMsgRegenRequest::from_sign_with_announcement(kA, true).single_sign(), kA);
    EXPECT_EQ(all(true).single_sign(), std::nullopt);

    // The key is random, so the expected texts are put together from its own text form at run
    // time.
    const std::string key = lib_model::debug_text(kA);
    EXPECT_EQ(debug_text(signs({{kA, true}}, false, {{kA, false}})),
              "Signs { signs: {" + key + ": true}, announcement: SignMsgRegenAnnouncement { default: false, "
                                         "overrides: {" + key + ": false} } }");
    EXPECT_EQ(debug_text(all(true)), "All { announcement: SignMsgRegenAnnouncement { default: true, overrides: {} } }");
}

}  // namespace

}  // namespace debouncer_test
