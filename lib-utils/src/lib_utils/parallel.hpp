#pragma once
// Independent items on several threads.
//
// `parallel_for_each(count, threads, work)` calls `work(worker, item)` once for every
// item in [0, count), on at most `threads` threads, the caller's among them (worker 0;
// the others are 1 .. threads - 1, each held by one thread for the call). The others are
// oneTBB's threads, which live for the process (a task arena per thread count caps them);
// a caller running below the main thread's priority (a background build set below the
// frames) gets threads started for the call instead, which take its priority. Items are
// handed out one at a time in ascending order to whichever worker is free, so a worker
// sees its items in ascending order; which worker takes which item is not fixed. With
// one thread (or one item) everything runs on the caller's thread in order; a worker
// that does not come in time (oneTBB's threads all busy, a thread the system cannot
// start) leaves its items to the others (the caller's at least), so a call inside an
// item always ends. The call returns once every item has run.
// `work` must not throw, nor wait for another item of the same call; whatever it writes
// per item it writes to its own place, and the caller puts the results together in item
// order.

#include <cstddef>
#include <functional>

namespace lib_utils {

// The number of threads the machine runs at once (at least 1).
[[nodiscard]] std::size_t hardware_threads();

void parallel_for_each(std::size_t count, std::size_t threads,
                       const std::function<void(std::size_t worker, std::size_t item)>& work);

}  // namespace lib_utils
