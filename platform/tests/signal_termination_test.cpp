// A termination signal reaches the handshake as the system's question. The signals are
// blocked in this process first (as main does), so the one sent is only ever read by
// the reader thread.

#include "platform/signal_termination.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>

#include <unistd.h>

#include "lib_utils/channel.hpp"

namespace signal_termination_test {

namespace {

using lib_utils::termination::LocalTermination;

TEST(SignalTermination, ASignalIsTheSystemsQuestionAndASecondOneIsAnsweredNowOnceApproved) {
    platform::signal_termination::block_termination_signals();
    (void)lib_utils::termination::take_quit_requested();
    auto [woken, wakes] = lib_utils::channel<int>();
    auto termination = std::make_shared<LocalTermination>([woken = woken] { (void)woken.send(1); });
    ASSERT_TRUE(platform::signal_termination::start_signal_reader(termination));

    ::kill(::getpid(), SIGTERM);
    ASSERT_TRUE(wakes.recv_timeout(std::chrono::seconds(20)));
    EXPECT_TRUE(termination->has_pending_termination());
    EXPECT_TRUE(lib_utils::termination::take_quit_requested());
    EXPECT_FALSE(termination->termination_approved());

    // Cancelled: the planner keeps running; the next signal asks again.
    termination->reply_to_pending_termination(false);
    ::kill(::getpid(), SIGHUP);
    ASSERT_TRUE(wakes.recv_timeout(std::chrono::seconds(20)));
    EXPECT_TRUE(lib_utils::termination::take_quit_requested());
    termination->reply_to_pending_termination(true);
    EXPECT_TRUE(termination->termination_approved());
    EXPECT_EQ(termination->replies(), (std::vector<bool>{false, true}));
}

}  // namespace

}  // namespace signal_termination_test
