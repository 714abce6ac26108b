/*
 * Checks a channel with many senders and one receiver: order, the ways of receiving, and what each
 * side sees once the other is gone. Values already queued outlive their senders, so a receiver
 * reports `Disconnected` only after it has taken them; while a sender lives, an empty queue is
 * `Empty`.
 */
#include "lib_utils/channel.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <thread>
#include <vector>

namespace channel_test {

using lib_utils::channel;
using lib_utils::TryRecvError;

TEST(Channel, DeliversInOrderAndReportsEmpty) {
    auto [tx, rx] = channel<int>();
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::Empty);
    tx.send(1);
    tx.send(2);
    EXPECT_EQ(*rx.try_recv(), 1);
    EXPECT_EQ(*rx.try_recv(), 2);
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::Empty);
}

TEST(Channel, KnowsWhenEverySenderIsGone) {
    auto [tx, rx] = channel<int>();
    {
        // Both the copy and the moved-to sender end with this block, and the moved-from `tx` no
        // longer counts as a sender.
        auto copy = tx;
        copy.send(7);
        auto moved = std::move(tx);
    }
    EXPECT_EQ(*rx.try_recv(), 7);
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::Disconnected);
    EXPECT_FALSE(rx.recv().has_value());
}

TEST(Channel, SendToDroppedReceiverIsSilentlyDropped) {
    auto [tx, rx] = channel<std::string>();
    { auto gone = std::move(rx); }
    EXPECT_FALSE(tx.send("lost"));
}

TEST(Channel, ManyProducersOneConsumer) {
    auto [tx, rx] = channel<int>();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        // Each thread owns a copy of the sender, which goes away with the thread's function.
        producers.emplace_back([tx = tx, p] {
            for (int i = 0; i < 1000; ++i) tx.send(p * 1000 + i);
        });
    }
    { auto drop = std::move(tx); }
    long sum = 0;
    int count = 0;
    // The loop ends only when no sender is left, so the original `tx` had to be given up first;
    // otherwise `recv` would wait forever.
    while (auto value = rx.recv()) {
        sum += *value;
        ++count;
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(count, 4000);
    // The producers send 0 to 3999 once each, which adds up to 7,998,000.
    EXPECT_EQ(sum, 3999L * 4000 / 2);
}

TEST(Channel, RecvTimeoutReportsEmptyOnTimeout) {
    auto [tx, rx] = channel<int>();
    EXPECT_EQ(rx.recv_timeout(std::chrono::milliseconds(1)).error(), TryRecvError::Empty);
    tx.send(3);
    EXPECT_EQ(*rx.recv_timeout(std::chrono::milliseconds(1)), 3);
}

TEST(Channel, TakingEverythingKeepsTheOrder) {
    auto [tx, rx] = channel<int>();
    EXPECT_EQ(rx.try_recv_all().error(), TryRecvError::Empty);
    for (int i = 1; i <= 4; ++i) tx.send(i);
    EXPECT_EQ(*rx.try_recv(), 1);
    EXPECT_EQ(*rx.try_recv_all(), (std::deque<int>{2, 3, 4}));
    EXPECT_EQ(rx.try_recv_all().error(), TryRecvError::Empty);

    tx.send(5);
    { auto gone = std::move(tx); }
    // What was sent before the last sender went is still taken, then the end shows.
    EXPECT_EQ(*rx.try_recv_all(), (std::deque<int>{5}));
    EXPECT_EQ(rx.try_recv_all().error(), TryRecvError::Disconnected);
}

}  // namespace channel_test
