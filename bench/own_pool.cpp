// The pool of lib_utils/parallel.hpp as the planner had it before oneTBB, for a benchmark
// to weigh the planner's pool against: every call starts its workers' threads and joins
// them before it returns. A program that links this file takes these definitions
// instead of lib_utils' (both functions of parallel.cpp are defined here, so the linker
// never takes that file from the library; a program that took both would not link).
// The share-out of the items and the timeline's record are the library's own
// (lib_utils/parallel_workers.hpp), so only where the workers run differs.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <thread>

#include "lib_utils/parallel.hpp"
#include "lib_utils/parallel_workers.hpp"

namespace lib_utils {

std::size_t hardware_threads() { return std::max<std::size_t>(1, std::thread::hardware_concurrency()); }

void parallel_for_each(std::size_t count, std::size_t threads,
                       const std::function<void(std::size_t worker, std::size_t item)>& work) {
    const std::size_t workers = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
    parallel_workers::for_each_item(count, workers, work, parallel_workers::on_own_threads);
}

}  // namespace lib_utils
