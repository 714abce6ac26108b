// The one-call pool: every item runs exactly once, on a worker numbered below the
// threads asked for, and each worker meets its items in ascending order.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "lib_utils/parallel.hpp"

namespace parallel_test {

TEST(ParallelForEach, EveryItemOnceOnAWorkerInRangeInAscendingOrderPerWorker) {
    struct Case {
        std::size_t count;
        std::size_t threads;
    };
    const Case cases[] = {{0, 4}, {1, 4}, {3, 1}, {5, 0}, {7, 16}, {1000, 4}, {257, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items on " << c.threads << " threads");
        std::vector<std::atomic<int>> runs(c.count);
        std::mutex mutex;
        std::vector<std::vector<std::size_t>> by_worker(std::max<std::size_t>(c.threads, 1));
        bool worker_in_range = true;
        lib_utils::parallel_for_each(c.count, c.threads, [&](std::size_t worker, std::size_t item) {
            runs[item].fetch_add(1);
            const std::lock_guard lock(mutex);
            if (worker >= by_worker.size()) {
                worker_in_range = false;
                return;
            }
            by_worker[worker].push_back(item);
        });
        EXPECT_TRUE(worker_in_range);
        for (std::size_t item = 0; item < c.count; ++item) EXPECT_EQ(runs[item].load(), 1) << item;
        for (const auto& items : by_worker) EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
    }
}

}  // namespace parallel_test
