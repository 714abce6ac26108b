#include "lib_utils/fatal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace lib_utils;

TEST(FatalError, EndsOnlyTheBackgroundThread) {
    std::atomic<int> state{0};
    ASSERT_TRUE(spawn_detached([&] {
        state = 1;
        fatal_error("boom");
        state = 2;  // never reached
    }));
    for (int i = 0; i < 200 && state.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(state.load(), 1);
}

TEST(FatalErrorDeathTest, EndsTheProgramOnTheMainThread) {
    EXPECT_EXIT(
        {
            mark_main_thread();
            fatal_error("main thread gives up");
        },
        testing::ExitedWithCode(101), "main thread gives up");
}
