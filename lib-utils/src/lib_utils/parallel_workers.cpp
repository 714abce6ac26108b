/*
 * Shares the items out through one atomic counter from which each worker draws its next index
 * until `count` is reached. `for_each_item()` chooses between a timed run, a plain loop on the
 * caller and a run spread by `start`; `on_own_threads()` is one such starter. The runs refer to
 * local variables of the call, so a starter must not return while one is still going.
 */
#include "lib_utils/parallel_workers.hpp"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "lib_utils/run_timeline.hpp"

namespace lib_utils::parallel_workers {

namespace {

// The run with a timeline recorder installed: each worker's share timed and its
// thread's processor time and page faults taken before and after. A worker that never
// started keeps an empty span at the call's end.
void for_each_item_recorded(timeline::Recorder& recorder, std::size_t count, std::size_t workers,
                            const std::function<void(std::size_t worker, std::size_t item)>& work, Start start) {
    const double start_ms = recorder.now_ms();
    // Worker 0 runs on this thread, so the difference taken at the end includes its share but not
    // that of the other threads.
    const timeline::ThreadUsage caller_before = timeline::this_thread_usage();
    // Sized up front and never grown, so each worker can write its own element without a lock.
    std::vector<timeline::WorkerSpan> spans(workers);
    // `char` and not `bool`: a `vector<bool>` packs its elements into bits, and workers writing
    // neighbouring ones would race.
    std::vector<char> started(workers, 0);  // each written by its own worker only
    std::atomic<std::size_t> next{0};
    const Run run = [&](std::size_t worker) {
        timeline::WorkerSpan& span = spans[worker];
        started[worker] = 1;
        span.start_ms = recorder.now_ms();
        const timeline::ThreadUsage before = timeline::this_thread_usage();
        for (std::size_t item = next.fetch_add(1, std::memory_order_relaxed); item < count;
             item = next.fetch_add(1, std::memory_order_relaxed)) {
            const auto began = std::chrono::steady_clock::now();
            work(worker, item);
            // Only the time inside `work` counts, so the rest of the span's length shows the
            // overhead of sharing out.
            span.busy_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
            ++span.items;
        }
        span.usage = timeline::this_thread_usage() - before;
        span.end_ms = recorder.now_ms();
    };
    if (workers == 1) {
        run(0);
    } else {
        start(workers, run);
    }
    const double end_ms = recorder.now_ms();
    for (std::size_t worker = 0; worker < workers; ++worker) {
        spans[worker].worker = worker;
        // All runs have ended here, so the flags can be read without a lock. Zero times would put
        // an idle worker at the start of the recording; this gives it a span of no length instead.
        if (started[worker] == 0) spans[worker].start_ms = spans[worker].end_ms = end_ms;
    }
    recorder.add_pool(count, std::move(spans), start_ms, timeline::this_thread_usage() - caller_before);
}

}  // namespace

void for_each_item(std::size_t count, std::size_t workers,
                   const std::function<void(std::size_t worker, std::size_t item)>& work, Start start) {
    if (timeline::Recorder* recorder = timeline::installed_recorder(); recorder != nullptr) {
        for_each_item_recorded(*recorder, count, workers, work, start);
        return;
    }
    if (workers <= 1) {
        for (std::size_t item = 0; item < count; ++item) work(0, item);
        return;
    }
    std::atomic<std::size_t> next{0};
    const Run run = [&](std::size_t worker) {
        // With 3 items and 2 workers the counter gives out 0, 1 and 2, then 3 and 4, which end the
        // two loops. Relaxed order is enough, as the counter only has to give distinct numbers and
        // publishes no other data.
        for (std::size_t item = next.fetch_add(1, std::memory_order_relaxed); item < count;
             item = next.fetch_add(1, std::memory_order_relaxed)) {
            work(worker, item);
        }
    };
    start(workers, run);
}

// `workers` must be at least 1, as `workers - 1` would wrap round at 0. Each thread gets its own
// copy of `run`, and the `jthread` destructors join them all on return, after the caller's own
// share.
void on_own_threads(std::size_t workers, const Run& run) {
    std::vector<std::jthread> started;
    started.reserve(workers - 1);
    for (std::size_t worker = 1; worker < workers; ++worker) {
        try {
            started.emplace_back(run, worker);
        } catch (const std::system_error&) {
            // No item is lost: `run(0)` below keeps drawing from the shared counter until it is
            // used up.
            break;
        }
    }
    run(0);
}

}  // namespace lib_utils::parallel_workers
