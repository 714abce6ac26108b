/*
 * Checks what a fatal error or an uncaught exception ends: just the thread it happens on in the
 * background, the whole program on the main thread. The background tests move the only sender of a
 * channel into the thread, so its disconnecting shows that the thread's work is over.
 */
#include "lib_utils/fatal.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "lib_utils/channel.hpp"
#include "test_support.hpp"

namespace fatal_test {

using namespace lib_utils;

namespace {

// Waits until every sender of `rx` is gone: the thread that held the last one has
// ended. Returns what arrived before that.
std::vector<int> received_until_disconnected(Receiver<int>& rx) {
    std::vector<int> received;
    while (true) {
        // The ten seconds apply to each wait, not to the whole loop. A timeout fails the
        // expectation below and returns, so a stuck thread cannot hang the test.
        auto next = rx.recv_timeout(std::chrono::seconds(10));
        if (next) {
            received.push_back(*next);
            continue;
        }
        EXPECT_EQ(next.error(), TryRecvError::Disconnected) << "the thread did not end";
        return received;
    }
}

}  // namespace

TEST(FatalError, EndsOnlyTheBackgroundThread) {
    auto [tx, rx] = channel<int>();
    ASSERT_TRUE(spawn_detached([tx = std::move(tx)] {
        tx.send(1);
        fatal_error("boom");
        tx.send(2);  // never reached
    }));
    // The sender went with the thread: it ended right after the fatal error.
    EXPECT_EQ(received_until_disconnected(rx), std::vector<int>{1});
}

TEST(FatalError, AnyOtherExceptionEndsOnlyItsThreadAndIsLogged) {
    auto& log = test_support::CaptureLogger::install();
    struct Case {
        std::function<void()> raise;
        const char* line;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("decoder ran dry"); },
         "ERROR|lib_utils::fatal|A background thread ended on an exception: decoder ran dry"},
        {[] { throw std::bad_alloc(); },
         "ERROR|lib_utils::fatal|A background thread ended on an exception: std::bad_alloc"},
        {[] { throw 42; },
         "ERROR|lib_utils::fatal|A background thread ended on an exception: an exception of an unknown type"},
    };
    for (const Case& c : cases) {
        log.clear();
        auto [tx, rx] = channel<int>();
        // The function is copied into the closure because the detached thread must not depend on
        // the loop's variables.
        ASSERT_TRUE(spawn_detached([tx = std::move(tx), raise = c.raise] {
            tx.send(1);
            raise();
            tx.send(2);  // never reached
        }));
        EXPECT_EQ(received_until_disconnected(rx), std::vector<int>{1});
        // Read right after the disconnect, so the line must be logged before the closure and its
        // sender are destroyed.
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    }
}

TEST(FatalErrorDeathTest, EndsTheProgramOnTheMainThread) {
    // The statement runs in a child process, so marking the main thread and exiting with 101 leave
    // the test program untouched.
    EXPECT_EXIT(
        {
            mark_main_thread();
            fatal_error("main thread gives up");
        },
        testing::ExitedWithCode(101), "main thread gives up");
}

}  // namespace fatal_test
