/*
 * Checks that copies of a Shared handle reach one value, that write guards exclude one another
 * across threads, and that the revision counts released write guards, not reads.
 */
#include "lib_utils/shared.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace shared_test {

using lib_utils::Shared;

TEST(Shared, CopiesReferToTheSameValue) {
    Shared<std::string> a(std::string("plan"));
    auto b = a;
    b.write()->append("-1");
    EXPECT_EQ(*a.read(), "plan-1");
    EXPECT_TRUE(a.ptr_eq(b));
    EXPECT_FALSE(a.ptr_eq(Shared<std::string>(std::string("plan-1"))));
}

TEST(Shared, WritersAreSerialised) {
    Shared<int> counter(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads with a handle each make 40000 increments, a total that lost updates would
        // lower.
        threads.emplace_back([counter] {
            // The temporary guard lives to the end of the statement, so reading and storing the
            // number happen under one guard.
            for (int i = 0; i < 10000; ++i) ++*counter.write();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(*counter.read(), 40000);
}

TEST(Shared, RevisionMovesWhenAWriteGuardIsReleased) {
    Shared<int> value(0);
    const auto copy = value;
    const auto start = value.revision();
    { const auto reader = value.read(); }
    (void)value.try_read();
    EXPECT_EQ(value.revision(), start) << "reading leaves the revision alone";
    {
        auto guard = value.write();
        *guard = 1;
        // The guard moved from must not count when it is destroyed too, or the end of the scope
        // would add 2.
        auto moved = std::move(guard);
        EXPECT_EQ(value.revision(), start) << "a write in progress has not been published yet";
    }
    EXPECT_EQ(value.revision(), start + 1) << "one guard, moved once, counts once";
    ++*copy.write();
    EXPECT_EQ(value.revision(), start + 2) << "every handle of the value shares its revision";
    EXPECT_EQ(Shared<int>(0).revision(), 0u);
}

}  // namespace shared_test
