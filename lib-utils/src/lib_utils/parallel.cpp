#include "lib_utils/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "lib_utils/run_timeline.hpp"

namespace lib_utils {

namespace {

// Runs `run(worker)` for workers 1 .. workers - 1 on threads of their own and worker 0 on
// the caller, and returns when all have ended. A thread the system refuses (no room for
// its stack, too many threads) leaves its share to the workers already running: every
// item still runs once.
template <class Run>
void run_on_workers(std::size_t workers, const Run& run) {
    std::vector<std::jthread> started;
    started.reserve(workers - 1);
    for (std::size_t worker = 1; worker < workers; ++worker) {
        try {
            started.emplace_back(run, worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    run(0);
}

// The pool's run with a timeline recorder installed: each worker's share timed and its
// thread's processor time and page faults taken before and after.
void parallel_for_each_recorded(timeline::Recorder& recorder, std::size_t count, std::size_t workers,
                                const std::function<void(std::size_t worker, std::size_t item)>& work) {
    const double start_ms = recorder.now_ms();
    const timeline::ThreadUsage caller_before = timeline::this_thread_usage();
    std::vector<timeline::WorkerSpan> spans(workers);
    std::atomic<std::size_t> next{0};
    const auto run = [&](std::size_t worker) {
        timeline::WorkerSpan& span = spans[worker];
        span.worker = worker;
        span.start_ms = recorder.now_ms();
        const timeline::ThreadUsage before = timeline::this_thread_usage();
        for (std::size_t item = next.fetch_add(1, std::memory_order_relaxed); item < count;
             item = next.fetch_add(1, std::memory_order_relaxed)) {
            const auto began = std::chrono::steady_clock::now();
            work(worker, item);
            span.busy_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
            ++span.items;
        }
        span.usage = timeline::this_thread_usage() - before;
        span.end_ms = recorder.now_ms();
    };
    run_on_workers(workers, run);
    recorder.add_pool(count, std::move(spans), start_ms, timeline::this_thread_usage() - caller_before);
}

}  // namespace

std::size_t hardware_threads() { return std::max<std::size_t>(1, std::thread::hardware_concurrency()); }

void parallel_for_each(std::size_t count, std::size_t threads,
                       const std::function<void(std::size_t worker, std::size_t item)>& work) {
    const std::size_t workers = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
    if (timeline::Recorder* recorder = timeline::installed_recorder(); recorder != nullptr) {
        parallel_for_each_recorded(*recorder, count, workers, work);
        return;
    }
    if (workers == 1) {
        for (std::size_t item = 0; item < count; ++item) work(0, item);
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto run = [&](std::size_t worker) {
        for (std::size_t item = next.fetch_add(1, std::memory_order_relaxed); item < count;
             item = next.fetch_add(1, std::memory_order_relaxed)) {
            work(worker, item);
        }
    };
    run_on_workers(workers, run);
}

}  // namespace lib_utils
