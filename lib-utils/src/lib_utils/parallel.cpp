#include "lib_utils/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace lib_utils {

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
    std::vector<std::jthread> started;
    started.reserve(workers - 1);
    for (std::size_t worker = 1; worker < workers; ++worker) {
        // A thread the system refuses (no room for its stack, too many threads) leaves
        // its share to the workers already running: every item still runs once.
        try {
            started.emplace_back(run, worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    run(0);
}

}  // namespace lib_utils
