#pragma once
// The model's `Debouncer`: it delays background work on the model and runs it on a
// worker thread of its own, and it keeps the state of sign-message regeneration
// requests. (The state of sign-message batches is the model's own,
// lib_model/model/signmsg_batch_state.hpp.) The model holds it in a `LayerSlot`
// (lib_model/model/layer_slot.hpp), made on first use: `model.debouncer->…`.
//
// Delayed actions: `schedule_stacked_action` queues an action tagged with an action id
// and overrides, aborts the worker whose timer is pending and starts a fresh worker
// thread whose timer ends after `delay`; then that worker runs every queued action,
// highest action id first, on its own thread. A queued entry whose overrides hold every
// flag of a new action's id covers it (the new action is dropped); a new entry removes
// the queued entries whose ids its overrides hold. An aborted worker runs nothing and
// leaves the queue to the next one; a worker that has started running is not stopped,
// and runs what is queued meanwhile in the same pass.
//
// Copies of a debouncer share its state; the model owns exactly one. When the last copy
// goes (the model is dropped), the queue is closed and emptied unrun and every waiting
// worker is woken and ends before the destructor returns; a worker in the middle of an
// action finishes that action (which holds the model only weakly, so it finds nothing
// to do once the model is gone) and ends.
//
// Lock order: the model lock, then the action queue's mutex, then the abort handle's,
// then the workers' (a leaf). The regeneration-state mutex is a leaf taken under the
// model lock, held only for a few reads and writes, never while anything is announced
// or generated. No lock is held while an action runs.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "lib_model/debouncer/ordered_action_tag.hpp"
#include "lib_model/debouncer/signmsg_regen.hpp"
#include "lib_utils/shared.hpp"

namespace lib_model::debouncer {

// 1.8 seconds: the delay until the user settings set it.
inline constexpr std::chrono::nanoseconds kDefaultDelay =
    std::chrono::seconds(1) + std::chrono::nanoseconds(800'000'000);
// The longest delay kept (a longer setting is cut to it): about a hundred years, far
// inside what the clock can add.
inline constexpr std::uint64_t kMaxDelayMs = 100ull * 366 * 24 * 3600 * 1000;

// A queued action with its tags. Debug form "StackedAction { action_id: …, overrides: … }".
struct TaggedAction {
    std::move_only_function<void()> action;
    OrderedActionTag action_id;
    OrderedActionTag overrides;
};
[[nodiscard]] std::string debug_text(const TaggedAction& entry);

// The queue of actions waiting for the timer: a heap by action id (highest first),
// closed when its debouncer is gone.
struct ActionQueue {
    std::mutex mutex;
    std::vector<TaggedAction> heap;
    bool closed = false;
};

// The worker threads of one debouncer: how many live, how many wait on their timer,
// and the wake-up every waiting worker sleeps on.
struct Workers {
    std::mutex mutex;
    std::condition_variable wake;
    std::size_t live = 0;
    std::size_t waiting = 0;
};

// Cancels one worker whose timer is pending; no effect on a worker that has started.
struct AbortHandle {
    std::shared_ptr<Workers> workers;
    std::shared_ptr<bool> aborted;  // guarded by the workers' mutex
    void abort() const;
};

// Lets a caller wait until every worker thread of a debouncer has ended, also after
// the debouncer itself is gone.
class WorkerWatch {
public:
    explicit WorkerWatch(std::shared_ptr<Workers> workers) : workers_(std::move(workers)) {}
    // Waits until no worker thread is left, at most `limit`; true when none is left.
    [[nodiscard]] bool wait_until_no_workers(std::chrono::milliseconds limit) const;
    // Waits until every worker left waits for its timer (none runs an action), at most
    // `limit`; true when so.
    [[nodiscard]] bool wait_until_no_worker_runs(std::chrono::milliseconds limit) const;

private:
    std::shared_ptr<Workers> workers_;
};

class Debouncer {
public:
    // Nothing queued or pending, no batch open, the default delay.
    Debouncer();

    // Queues `action` unless a queued entry covers it, aborts the pending worker and
    // starts a new one. The caller holds the model write lock.
    void schedule_stacked_action(OrderedActionTag action_id, OrderedActionTag overrides,
                                 std::move_only_function<void()> action) const;

    // Runs `action` at once on a worker thread of its own, counted among the workers like
    // a scheduled one but without the timer, the queue or an abort (nothing when the
    // debouncer is closing). The caller may hold the model lock.
    void run_action_now(std::move_only_function<void()> action) const;

    // Merges a regeneration request into the pending one; true when the caller must
    // schedule the regeneration action. The caller holds the model read lock.
    [[nodiscard]] bool enqueue_signmsg_regeneration(SignMsgRegenRequest request) const {
        return signmsg_regen.write()->merge(std::move(request));
    }

    // The delay from milliseconds: whole seconds and the remainder in nanoseconds (at
    // most `kMaxDelayMs`).
    void set_delay_ms(std::uint64_t milliseconds);

    [[nodiscard]] WorkerWatch worker_watch() const { return WorkerWatch(workers); }

    // Actions waiting for the timer; each worker holds its own reference.
    std::shared_ptr<ActionQueue> actions;
    // The worker whose timer is pending; empty before the first schedule.
    lib_utils::Shared<std::optional<AbortHandle>> abort_handle;
    // The pending regeneration request and the job's flags.
    lib_utils::Shared<SignMsgRegenState> signmsg_regen;
    // Time between scheduling an action and running the queue.
    std::chrono::nanoseconds delay = kDefaultDelay;
    std::shared_ptr<Workers> workers;

private:
    // Closes the queue and ends the waiting workers when the last copy goes.
    struct Closer;
    std::shared_ptr<Closer> closer_;
};

}  // namespace lib_model::debouncer
