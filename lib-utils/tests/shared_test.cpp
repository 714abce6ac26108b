#include "lib_utils/shared.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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
        threads.emplace_back([counter] {
            for (int i = 0; i < 10000; ++i) ++*counter.write();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(*counter.read(), 40000);
}
