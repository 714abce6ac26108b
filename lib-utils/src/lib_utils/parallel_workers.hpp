#pragma once
// The pool's share-out, whatever runs its workers (parallel.hpp): the items handed out
// one at a time in ascending order to whichever worker asks next, and each worker's
// span recorded when a run timeline is installed (run_timeline.hpp). Where the workers
// run is the caller's choice: on threads started for the call (`on_own_threads`), or
// on the process's long-lived workers (parallel.cpp).

#include <cstddef>
#include <functional>

namespace lib_utils::parallel_workers {

// A worker's run: it takes items until none is left.
using Run = std::function<void(std::size_t worker)>;

// Runs `run(0)` on the calling thread and `run(1)` .. `run(workers - 1)` elsewhere, each
// at most once, and returns once every run that started has ended. A run that never
// starts leaves its items to the others (the caller's at least).
using Start = void (*)(std::size_t workers, const Run& run);

// `work(worker, item)` for every item in [0, count), on `workers` workers (at least 1)
// started by `start`; with one worker everything runs on the caller's thread.
void for_each_item(std::size_t count, std::size_t workers,
                   const std::function<void(std::size_t worker, std::size_t item)>& work, Start start);

// Workers 1 .. workers - 1 on threads started for the call and joined before it returns;
// a thread the system refuses (no room for its stack, too many threads) leaves its share
// to those already running. The threads take the caller's priority.
void on_own_threads(std::size_t workers, const Run& run);

}  // namespace lib_utils::parallel_workers
