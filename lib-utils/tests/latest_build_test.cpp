// Values built off the calling thread: one build at a time, a waiting request replaced by
// a later one, only the latest request's value taken (once), the done step run after the
// value is handed over, and an owner that goes while a build runs.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "lib_utils/latest_build.hpp"

namespace latest_build_test {

namespace {

using lib_utils::LatestBuild;

// A job that waits until it is let go, then gives `value`.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
};

TEST(LatestBuild, OnlyTheLatestRequestsValueIsTakenOnce) {
    LatestBuild<int> builds;
    EXPECT_FALSE(builds.busy());
    EXPECT_FALSE(builds.take().has_value());

    auto gate = std::make_shared<Gate>();
    std::atomic<int> started{0};
    builds.request([gate, &started] {
        ++started;
        gate->opened.wait();
        return 1;
    });
    // Two more while the first runs: the second waits, the third replaces it.
    builds.request([&started] {
        ++started;
        return 2;
    });
    builds.request([&started] {
        ++started;
        return 3;
    });
    EXPECT_TRUE(builds.busy());
    EXPECT_FALSE(builds.take().has_value());  // the first still runs
    gate->open.set_value();
    EXPECT_EQ(builds.wait(), std::optional<int>(3));
    EXPECT_EQ(started.load(), 2);  // the replaced request never ran
    EXPECT_FALSE(builds.busy());
    EXPECT_FALSE(builds.take().has_value());
}

TEST(LatestBuild, AFinishedBuildOfAReplacedRequestIsDropped) {
    LatestBuild<std::string> builds;
    builds.request([] { return std::string("old"); });
    builds.request([] { return std::string("new"); });
    EXPECT_EQ(builds.wait(), std::optional<std::string>("new"));
    // A lone request is taken as it comes.
    builds.request([] { return std::string("again"); });
    EXPECT_EQ(builds.wait(), std::optional<std::string>("again"));
}

// Waiting for the builds to end leaves the value to the next take, unless a later
// request came meanwhile.
TEST(LatestBuild, AValueWaitedForIsTakenLater) {
    LatestBuild<int> builds;
    builds.request([] { return 5; });
    builds.wait_ended();
    EXPECT_FALSE(builds.busy());
    EXPECT_EQ(builds.take(), std::optional<int>(5));
    EXPECT_FALSE(builds.take().has_value());

    builds.request([] { return 6; });
    builds.wait_ended();
    builds.request([] { return 8; });
    EXPECT_EQ(builds.wait(), std::optional<int>(8));
}

TEST(LatestBuild, TheDoneStepRunsOnceTheValueCanBeTaken) {
    LatestBuild<std::vector<int>> builds;
    std::promise<void> done;
    auto finished = done.get_future();
    builds.request([] { return std::vector<int>{1, 2, 3}; }, [&done] { done.set_value(); });
    finished.wait();
    // The value was handed over before the done step ran.
    const auto taken = builds.take();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, (std::vector<int>{1, 2, 3}));
}

TEST(LatestBuild, TheOwnerMayGoWhileABuildRuns) {
    auto gate = std::make_shared<Gate>();
    std::promise<void> done;
    auto finished = done.get_future();
    {
        LatestBuild<int> builds;
        builds.request(
            [gate] {
                gate->opened.wait();
                return 7;
            },
            [&done] { done.set_value(); });
    }
    gate->open.set_value();
    finished.wait();  // the value went nowhere, the thread ended its step
}

}  // namespace

}  // namespace latest_build_test
