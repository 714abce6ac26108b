#pragma once
// Independent items on several threads: a small pool that lives for one call.
//
// `parallel_for_each(count, threads, work)` calls `work(worker, item)` once for every
// item in [0, count), on at most `threads` threads, the caller's among them (worker 0;
// the others are 1 .. threads - 1, started for the call and joined before it returns).
// Items are handed out one at a time in ascending order to whichever worker is free, so
// a worker sees its items in ascending order; which worker takes which item is not
// fixed. With one thread (or one item) everything runs on the caller's thread in order;
// a thread the system cannot start leaves its items to the others (the caller's at least).
// `work` must not throw; whatever it writes per item it writes to its own place, and the
// caller puts the results together in item order.

#include <cstddef>
#include <functional>

namespace lib_utils {

// The number of threads the machine runs at once (at least 1).
[[nodiscard]] std::size_t hardware_threads();

void parallel_for_each(std::size_t count, std::size_t threads,
                       const std::function<void(std::size_t worker, std::size_t item)>& work);

}  // namespace lib_utils
