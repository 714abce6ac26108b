// The one-call pool: every item runs exactly once, on a worker numbered below the
// threads asked for, each worker meets its items in ascending order, no two threads hold
// one worker number at once (also when calls come from several threads or inside an
// item), and the items of a caller below the main thread's priority run at its priority
// (a background build set below the frames keeps its pool there too).

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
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

namespace {

// Checks that a worker number is held by one thread at a time: each worker marks its
// number busy while it runs an item.
class WorkerGuard {
public:
    explicit WorkerGuard(std::size_t threads) : busy_(std::max<std::size_t>(threads, 1)) {}

    void run(std::size_t worker, const auto& body) {
        if (worker >= busy_.size() || busy_[worker].exchange(true)) {
            clash_ = true;
            return;
        }
        body();
        busy_[worker].store(false);
    }
    bool clashed() const { return clash_.load(); }

private:
    std::vector<std::atomic<bool>> busy_;
    std::atomic<bool> clash_{false};
};

// Some work for an item, long enough for other threads to take items meanwhile.
void spin(std::size_t rounds) {
    volatile std::size_t sink = 0;
    for (std::size_t i = 0; i < rounds; ++i) sink = sink + i;
}

}  // namespace

TEST(ParallelForEach, CallsFromSeveralThreadsAndInsideItemsNeverShareAWorkerNumber) {
    constexpr std::size_t kThreads = 4;
    constexpr std::size_t kItems = 64;
    std::atomic<std::size_t> done{0};
    std::atomic<bool> clashed{false};
    const auto call = [&] {
        WorkerGuard outer(kThreads);
        lib_utils::parallel_for_each(kItems, kThreads, [&](std::size_t worker, std::size_t item) {
            outer.run(worker, [&] {
                spin(2'000);
                if (item % 8 != 0) return;
                // A call inside an item: its own workers, its own numbers.
                WorkerGuard inner(kThreads);
                lib_utils::parallel_for_each(16, kThreads, [&](std::size_t w, std::size_t) {
                    inner.run(w, [&] {
                        spin(500);
                        done.fetch_add(1);
                    });
                });
                if (inner.clashed()) clashed = true;
            });
            done.fetch_add(1);
        });
        if (outer.clashed()) clashed = true;
    };
    std::vector<std::jthread> callers;
    for (int i = 0; i < 3; ++i) callers.emplace_back(call);
    call();
    callers.clear();
    EXPECT_FALSE(clashed.load());
    // Four callers, each 64 items and 8 inner calls of 16.
    EXPECT_EQ(done.load(), 4 * (kItems + 8 * 16));
}

TEST(ParallelForEach, ACallerBelowTheMainThreadsPriorityHasItsItemsRunAtItsPriority) {
    const int main_priority = getpriority(PRIO_PROCESS, 0);
    const int lowered = std::min(main_priority + 5, 19);
    if (lowered == main_priority) GTEST_SKIP() << "the tests run at the lowest priority already";
    std::vector<int> seen(32, -100);
    std::jthread caller([&] {
        // Lowering the own priority needs no privilege.
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), lowered) != 0) return;
        lib_utils::parallel_for_each(seen.size(), 4, [&](std::size_t, std::size_t item) {
            seen[item] = getpriority(PRIO_PROCESS, 0);
            spin(2'000);
        });
    });
    caller.join();
    for (std::size_t item = 0; item < seen.size(); ++item) EXPECT_EQ(seen[item], lowered) << item;
    // A call from the main thread runs at its priority.
    std::vector<int> after(32, -100);
    lib_utils::parallel_for_each(after.size(), 4, [&](std::size_t, std::size_t item) {
        after[item] = getpriority(PRIO_PROCESS, 0);
    });
    for (std::size_t item = 0; item < after.size(); ++item) EXPECT_EQ(after[item], main_priority) << item;
}

}  // namespace parallel_test
