/*
 * Checks how Repaint keeps one pending deadline: requests set it or move it earlier, a waker
 * callback counts the wake-ups, and begin_frame clears it once the frame's time reaches it.
 */
#include "lib_gui/toolkit/repaint.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace repaint_test {

using lib_gui::Repaint;
using namespace std::chrono_literals;

TEST(Repaint, KeepsTheEarliestRequestAndWakesOnlyWhenItMovesForward) {
    Repaint repaint;
    int wakes = 0;
    repaint.set_waker([&] { ++wakes; });
    // All times are offsets from this one reading, so nothing sleeps.
    const auto t0 = Repaint::Clock::now();
    EXPECT_FALSE(repaint.deadline());

    repaint.request_at(t0 + 10s);
    EXPECT_EQ(repaint.deadline(), t0 + 10s);
    EXPECT_EQ(wakes, 1);
    repaint.request_at(t0 + 20s);  // later: nothing changes
    EXPECT_EQ(repaint.deadline(), t0 + 10s);
    EXPECT_EQ(wakes, 1);
    repaint.request_at(t0 + 1s);  // earlier: the loop must wake
    EXPECT_EQ(repaint.deadline(), t0 + 1s);
    EXPECT_EQ(wakes, 2);

    // A frame at t0 serves nothing yet; one at t0 + 1 s serves the request.
    repaint.begin_frame(t0);
    EXPECT_EQ(repaint.deadline(), t0 + 1s);
    repaint.begin_frame(t0 + 1s);
    EXPECT_FALSE(repaint.deadline());
}

TEST(Repaint, RequestsFromOtherThreadsWakeTheLoopUntilTheWakerIsRemoved) {
    Repaint repaint;
    int wakes = 0;
    repaint.set_waker([&] { ++wakes; });
    // join() orders the thread's increment before the read below, so a plain int is enough.
    std::thread([&] { repaint.request(); }).join();
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(repaint.deadline());

    // Without this frame the first request would stay pending, and the last two checks could pass
    // without the second request.
    repaint.begin_frame(Repaint::Clock::now());
    repaint.set_waker({});
    std::thread([&] { repaint.request(); }).join();
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(repaint.deadline());  // still recorded
}

}  // namespace repaint_test
