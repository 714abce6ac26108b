// The pool of lib_utils/parallel.hpp on oneTBB, for a benchmark to weigh against the
// planner's own pool (threads started for each call): a program that links this file
// takes these definitions instead of lib_utils' (both functions of parallel.cpp are
// defined here, so the linker never takes that file from the library; a program that
// took both would not link).
//
// The same contract as the own pool: `work(worker, item)` once for every item, at most
// `threads` workers, worker numbers below `threads` and never held by two threads at
// once, each worker taking the next item in ascending order when it is free. The
// workers are oneTBB's threads, which live for the process, in an arena of `threads`
// slots of the calling thread's own (kept per thread count); the worker number is the
// thread's slot, and each worker's run is isolated, so a thread waiting inside it never
// takes up another worker's run.

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "lib_utils/parallel.hpp"

namespace lib_utils {

namespace {

tbb::task_arena& arena_for(std::size_t workers) {
    thread_local std::map<std::size_t, std::unique_ptr<tbb::task_arena>> arenas;
    auto& arena = arenas[workers];
    if (!arena) arena = std::make_unique<tbb::task_arena>(static_cast<int>(workers));
    return *arena;
}

}  // namespace

std::size_t hardware_threads() { return std::max<std::size_t>(1, std::thread::hardware_concurrency()); }

void parallel_for_each(std::size_t count, std::size_t threads,
                       const std::function<void(std::size_t worker, std::size_t item)>& work) {
    const std::size_t workers = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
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
    std::vector<std::atomic<bool>> taken(workers);
    arena_for(workers).execute([&] {
        tbb::parallel_for(
            std::size_t{0}, workers,
            [&](std::size_t) {
                const int slot = tbb::this_task_arena::current_thread_index();
                if (slot < 0 || static_cast<std::size_t>(slot) >= workers) return;
                const auto worker = static_cast<std::size_t>(slot);
                if (taken[worker].exchange(true, std::memory_order_relaxed)) return;
                tbb::this_task_arena::isolate([&] { run(worker); });
            },
            tbb::simple_partitioner());
    });
    // The caller's share, should no task have reached its slot.
    if (!taken[0].exchange(true, std::memory_order_relaxed)) run(0);
}

}  // namespace lib_utils
