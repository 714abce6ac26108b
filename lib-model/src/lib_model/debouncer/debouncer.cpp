/*
 * Delays actions and lets newer ones replace or be covered by queued ones. Scheduling aborts the
 * worker that is still waiting, updates the queue and starts a detached worker, which waits out
 * the delay and then runs the queue empty, highest id first. The queue and the worker counts are
 * shared with those threads and have a mutex each; actions run with neither held. Closing aborts
 * the waiting worker, refuses further actions and drops those still queued.
 */
#include "lib_model/debouncer/debouncer.hpp"

#include <algorithm>
#include <string>

#include <fmt/core.h>

#include "lib_utils/fatal.hpp"
#include "lib_utils/log.hpp"

namespace lib_model::debouncer {

namespace {

constexpr std::string_view kLogTarget = "lib_model::debouncer";

// The heap's order: the highest action id at the front.
bool lower_id(const TaggedAction& a, const TaggedAction& b) { return a.action_id.bits < b.action_id.bits; }

std::string queue_text(const std::vector<TaggedAction>& heap) {
    // Lists the vector as stored: the front has the highest id, but the rest need not appear in
    // the order they will run.
    std::string out = "[";
    for (const TaggedAction& entry : heap) {
        if (out.size() > 1) out += ", ";
        out += debug_text(entry);
    }
    return out + "]";
}

// Counts a worker thread out when it ends, however it ends.
struct LiveWorker {
    std::shared_ptr<Workers> workers;
    explicit LiveWorker(std::shared_ptr<Workers> threads) : workers(std::move(threads)) {}
    LiveWorker(const LiveWorker&) = delete;
    LiveWorker& operator=(const LiveWorker&) = delete;
    ~LiveWorker() {
        std::lock_guard lock(workers->mutex);
        workers->live -= 1;
        workers->wake.notify_all();
    }
};

// The worker: waits for its deadline unless aborted, then runs the queue empty.
void run_worker(const std::shared_ptr<ActionQueue>& queue, const std::shared_ptr<Workers>& workers,
                const std::shared_ptr<bool>& aborted, std::chrono::nanoseconds delay) {
    const auto deadline = std::chrono::steady_clock::now() + delay;
    {
        std::unique_lock lock(workers->mutex);
        workers->wake.wait_until(lock, deadline, [&] { return *aborted; });
        // Lowered on both outcomes, under the lock that guards the flag. An abort therefore comes
        // before this point and ends the worker, or after it and has no effect.
        workers->waiting -= 1;
        workers->wake.notify_all();
        if (*aborted) return;
    }
    for (;;) {
        TaggedAction next;
        {
            // One entry is taken per lock, so two workers draining together do not run the same
            // one twice. Entries added meanwhile may be picked up here before their own delay has
            // passed.
            std::lock_guard lock(queue->mutex);
            if (queue->heap.empty()) return;
            std::ranges::pop_heap(queue->heap, lower_id);
            next = std::move(queue->heap.back());
            queue->heap.pop_back();
        }
        // Runs with no mutex held, so an action may itself schedule another.
        next.action();
    }
}

}  // namespace

std::string debug_text(OrderedActionTag tag) {
    if (tag.empty()) return "OrderedActionTag(0x0)";
    std::string names;
    for (int bit = 0; bit < 8; ++bit) {
        // Bit 0 prints as A_1, so the bits 0b101 give OrderedActionTag(A_1 | A_3).
        if ((tag.bits & (1u << bit)) == 0) continue;
        if (!names.empty()) names += " | ";
        names += fmt::format("A_{}", bit + 1);
    }
    return "OrderedActionTag(" + names + ")";
}

std::string debug_text(const TaggedAction& entry) {
    return fmt::format("StackedAction {{ action_id: {}, overrides: {} }}", debug_text(entry.action_id),
                       debug_text(entry.overrides));
}

void AbortHandle::abort() const {
    // A waiting worker tests the flag under this same mutex, so the wake-up cannot slip in between
    // its test and its sleep.
    std::lock_guard lock(workers->mutex);
    *aborted = true;
    workers->wake.notify_all();
}

bool WorkerWatch::wait_until_no_workers(std::chrono::milliseconds limit) const {
    std::unique_lock lock(workers_->mutex);
    return workers_->wake.wait_for(lock, limit, [&] { return workers_->live == 0; });
}

bool WorkerWatch::wait_until_no_worker_runs(std::chrono::milliseconds limit) const {
    std::unique_lock lock(workers_->mutex);
    // Workers past their wait, and those of run_action_now, count in live but not in waiting, so
    // equal counts mean that none is running. The result is false if the limit passes first.
    return workers_->wake.wait_for(lock, limit, [&] { return workers_->live == workers_->waiting; });
}

struct Debouncer::Closer {
    std::shared_ptr<ActionQueue> actions;
    lib_utils::Shared<std::optional<AbortHandle>> abort_handle;
    std::shared_ptr<Workers> workers;

    Closer(std::shared_ptr<ActionQueue> queue, lib_utils::Shared<std::optional<AbortHandle>> handle,
           std::shared_ptr<Workers> threads)
        : actions(std::move(queue)), abort_handle(std::move(handle)), workers(std::move(threads)) {}
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;
    ~Closer() {
        if (auto handle = std::exchange(*abort_handle.write(), std::nullopt)) handle->abort();
        // Declared ahead of both locks, so the dropped actions are destroyed after the mutexes are
        // released and their destructors may take them.
        std::vector<TaggedAction> dropped;
        {
            std::lock_guard lock(actions->mutex);
            // Closing and emptying happen under one lock: later calls are refused, and a running
            // worker ends after its current action.
            actions->closed = true;
            dropped.swap(actions->heap);
        }
        // Every older worker was aborted when a newer one was scheduled; the newest just
        // was. Each waiting one now wakes and ends (none takes any other lock), so this
        // wait is short; a worker running an action is not waited for (it may be this
        // very thread, dropping the last handle to the model).
        std::unique_lock lock(workers->mutex);
        workers->wake.wait(lock, [&] { return workers->waiting == 0; });
    }
};

Debouncer::Debouncer()
    : actions(std::make_shared<ActionQueue>()), workers(std::make_shared<Workers>()),
      closer_(std::make_shared<Closer>(actions, abort_handle, workers)) {}

void Debouncer::set_delay_ms(std::uint64_t milliseconds) {
    // Clamped first, then split: 1500 becomes 1 s plus 500,000,000 ns. Workers already started
    // keep the delay they copied.
    milliseconds = std::min(milliseconds, kMaxDelayMs);
    delay = std::chrono::seconds(milliseconds / 1000) + std::chrono::nanoseconds((milliseconds % 1000) * 1'000'000);
}

void Debouncer::schedule_stacked_action(OrderedActionTag action_id, OrderedActionTag overrides,
                                        std::move_only_function<void()> action) const {
    if (auto handle = std::exchange(*abort_handle.write(), std::nullopt)) handle->abort();

    // Dropped unrun after the queue mutex is released (declared before the lock).
    std::move_only_function<void()> covered;
    std::vector<TaggedAction> replaced;
    std::unique_lock queue(actions->mutex);
    if (actions->closed) return;
    auto& heap = actions->heap;
    if (std::ranges::any_of(heap, [&](const TaggedAction& e) { return e.overrides.contains(action_id); })) {
        // Not queued, yet a worker is still started below: the previous one may just have been
        // aborted, and the queued entries need a new wait.
        covered = std::move(action);
    } else {
        for (auto it = heap.begin(); it != heap.end();) {
            // An equal id alone does not replace an entry; the new action's overrides must contain
            // it.
            if (overrides.contains(it->action_id)) {
                replaced.push_back(std::move(*it));
                it = heap.erase(it);
            } else {
                ++it;
            }
        }
        // Erasing from the middle can break the heap order, and push_heap needs the elements
        // before the new one to form a heap.
        std::ranges::make_heap(heap, lower_id);
        heap.push_back(TaggedAction{std::move(action), action_id, overrides});
        std::ranges::push_heap(heap, lower_id);
    }
    OVX_TRACE("Heap: {}", queue_text(heap));

    auto aborted = std::make_shared<bool>(false);
    {
        std::lock_guard lock(workers->mutex);
        // Counted before the thread starts, so a wait on the counts cannot miss a worker that has
        // yet to run.
        workers->live += 1;
        workers->waiting += 1;
    }
    *abort_handle.write() = AbortHandle{workers, aborted};
    const auto spawned = lib_utils::spawn_detached(
        [queue_ref = actions, workers_ref = workers, aborted, wait = delay] {
            const LiveWorker live{workers_ref};
            run_worker(queue_ref, workers_ref, aborted, wait);
        });
    if (!spawned) lib_utils::fatal_error("failed to spawn thread");
}

void Debouncer::run_action_now(std::move_only_function<void()> action) const {
    {
        const std::lock_guard queue(actions->mutex);
        if (actions->closed) return;
    }
    {
        const std::lock_guard lock(workers->mutex);
        // Raises live but not waiting: this worker has no delay and cannot be aborted, and closing
        // does not wait for it.
        workers->live += 1;
    }
    // The shared pointer keeps the lambda copyable although the action itself can only be moved.
    auto shared_action = std::make_shared<std::move_only_function<void()>>(std::move(action));
    const auto spawned = lib_utils::spawn_detached([workers_ref = workers, shared_action] {
        const LiveWorker live{workers_ref};
        (*shared_action)();
    });
    if (!spawned) lib_utils::fatal_error("failed to spawn thread");
}

}  // namespace lib_model::debouncer
