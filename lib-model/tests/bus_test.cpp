// The message bus: fan-out, order, registration, the post-send callback and the end
// of the relay thread. Waiting is done on channels the post-send callback signals
// (it runs after every pass that relayed something), never by sleeping.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "lib_model/level/drawing.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_utils/channel.hpp"

namespace bus_test {

using lib_model::messenger::Announcer;
using lib_model::messenger::BasicMessenger;
using lib_model::messenger::BasicMsgDispatcher;
using lib_model::messenger::Envelope;
using lib_model::messenger::Messenger;
using lib_model::messenger::Msg;
using lib_model::messenger::MsgDispatcher;
using lib_model::messenger::PostSendSlot;
using lib_model::messenger::Registry;
using lib_model::messenger::RegistryEntry;

namespace {

constexpr auto kPatience = std::chrono::seconds(20);

// Signals each relaying pass on a channel the test waits on.
struct Passes {
    lib_utils::Sender<int> tx;
    lib_utils::Receiver<int> rx;

    static Passes make() {
        auto [tx, rx] = lib_utils::channel<int>();
        return Passes{std::move(tx), std::move(rx)};
    }
    template <class M>
    void install(BasicMsgDispatcher<M>& dispatcher) const {
        dispatcher.set_post_send([tx = tx] { (void)tx.send(1); });
    }
    // Waits for the next relaying pass; false when none came in time.
    bool wait() { return rx.recv_timeout(kPatience).has_value(); }
};

// Takes messages from `client` into `got` until it holds `count`, waiting for passes.
template <class M>
void receive_until(BasicMessenger<M>& client, std::vector<M>& got, std::size_t count, Passes& passes) {
    for (;;) {
        while (auto msg = client.try_recv()) got.push_back(std::move(*msg));
        if (got.size() >= count) return;
        ASSERT_TRUE(passes.wait()) << "only " << got.size() << " of " << count << " messages arrived";
    }
}

Msg numbered(std::uint64_t n) { return Msg{Msg::SignIdsReenumerated{n}}; }

std::uint64_t number(const Msg& msg) {
    const auto* numbered = msg.get_if<Msg::SignIdsReenumerated>();
    return numbered == nullptr ? ~std::uint64_t{0} : numbered->count;
}

std::vector<std::uint64_t> numbers(const std::vector<Msg>& messages) {
    std::vector<std::uint64_t> out;
    for (const Msg& msg : messages) out.push_back(number(msg));
    return out;
}

const Msg kMarker{Msg::SignMessageOrderChanged{}};

}  // namespace

TEST(MsgDispatcher, RelaysToEveryOtherClientInSendOrderNeverBackToTheSender) {
    MsgDispatcher dispatcher;
    Passes passes = Passes::make();
    passes.install(dispatcher);

    Messenger project = dispatcher.add_sender();
    Messenger model = dispatcher.add_send_only_sender();
    std::vector<Messenger> views;
    for (int i = 0; i < 3; ++i) views.push_back(dispatcher.add_sender());
    EXPECT_EQ(project.id(), 0u);
    EXPECT_EQ(model.id(), 1u);
    EXPECT_EQ(views[0].id(), 2u);
    EXPECT_EQ(views[1].id(), 3u);
    EXPECT_EQ(views[2].id(), 4u);
    EXPECT_FALSE(project.is_send_only());
    EXPECT_TRUE(model.is_send_only());

    // Client 3 sends three messages, the model announces one, then the project a marker.
    for (std::uint64_t n = 1; n <= 3; ++n) views[1].notify_dispatcher(numbered(n));
    model.notify_dispatcher(numbered(4));
    project.notify_dispatcher(kMarker);

    // Every message reaches each other client once, in send order; the marker comes
    // last to everyone but the project, so nothing else is still on its way.
    std::vector<Msg> at_project;
    receive_until(project, at_project, 4, passes);
    EXPECT_EQ(numbers(at_project), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    for (std::size_t v : {0u, 2u}) {
        std::vector<Msg> got;
        receive_until(views[v], got, 5, passes);
        ASSERT_EQ(got.size(), 5u);
        EXPECT_EQ(got.back(), kMarker);
        got.pop_back();
        EXPECT_EQ(numbers(got), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    }
    std::vector<Msg> at_sender;
    receive_until(views[1], at_sender, 2, passes);
    EXPECT_EQ(at_sender, (std::vector<Msg>{numbered(4), kMarker}));
    // The model's client only sends: nothing is kept for it.
    EXPECT_EQ(model.try_recv(), std::nullopt);
    EXPECT_EQ(project.try_recv(), std::nullopt);
}

TEST(MsgDispatcher, MessagesFromTwoThreadsArriveInOneOrderForEveryReceiver) {
    MsgDispatcher dispatcher;
    Passes passes = Passes::make();
    passes.install(dispatcher);
    std::vector<Messenger> senders;
    for (int i = 0; i < 2; ++i) senders.push_back(dispatcher.add_sender());
    std::vector<Messenger> receivers;
    for (int i = 0; i < 3; ++i) receivers.push_back(dispatcher.add_sender());

    constexpr std::uint64_t kEach = 2000;
    {
        std::vector<std::jthread> threads;
        for (std::uint64_t t = 0; t < 2; ++t) {
            threads.emplace_back([sender = &senders[t], t] {
                for (std::uint64_t seq = 0; seq < kEach; ++seq) sender->notify_dispatcher(numbered(t << 32 | seq));
            });
        }
    }

    std::vector<std::vector<std::uint64_t>> orders;
    for (Messenger& receiver : receivers) {
        std::vector<Msg> got;
        receive_until(receiver, got, 2 * kEach, passes);
        orders.push_back(numbers(got));
    }
    for (const auto& order : orders) {
        ASSERT_EQ(order.size(), 2 * kEach);
        std::uint64_t next[2] = {0, 0};
        for (std::uint64_t n : order) {
            const std::uint64_t thread = n >> 32;
            ASSERT_LT(thread, 2u);
            ASSERT_EQ(n & 0xffffffffu, next[thread]) << "out of order for sender " << thread;
            ++next[thread];
        }
        // Every receiver sees the inbox's one order.
        EXPECT_EQ(order, orders.front());
    }
    // Each sender gets exactly the other one's messages, in its order.
    for (std::uint64_t t = 0; t < 2; ++t) {
        std::vector<Msg> got;
        receive_until(senders[t], got, kEach, passes);
        ASSERT_EQ(got.size(), kEach);
        for (std::uint64_t seq = 0; seq < kEach; ++seq) ASSERT_EQ(number(got[seq]), (1 - t) << 32 | seq);
    }
}

// Holding the relay inside its callback lets messages from several clients pile up in
// the inbox, so the next pass carries them all: each client takes only the others'.
TEST(MsgDispatcher, APassMixingSendersGivesEachClientOnlyTheOthersMessages) {
    MsgDispatcher dispatcher;
    Passes passes = Passes::make();
    auto [gate_tx, gate_rx] = lib_utils::channel<int>();
    auto gate = std::make_shared<lib_utils::Receiver<int>>(std::move(gate_rx));
    dispatcher.set_post_send([tx = passes.tx, gate] {
        (void)tx.send(1);
        (void)gate->recv();  // held until the test lets go of the gate
    });
    Messenger a = dispatcher.add_sender();
    Messenger b = dispatcher.add_sender();
    Messenger c = dispatcher.add_sender();

    a.notify_dispatcher(numbered(0));
    ASSERT_TRUE(passes.wait());  // the relay now waits in the callback
    for (std::uint64_t n = 1; n <= 5; ++n) (n % 2 == 1 ? a : b).notify_dispatcher(numbered(n));
    { auto open = std::move(gate_tx); }

    std::vector<Msg> at_a, at_b, at_c;
    receive_until(a, at_a, 2, passes);
    receive_until(b, at_b, 4, passes);
    receive_until(c, at_c, 6, passes);
    EXPECT_EQ(numbers(at_a), (std::vector<std::uint64_t>{2, 4}));
    EXPECT_EQ(numbers(at_b), (std::vector<std::uint64_t>{0, 1, 3, 5}));
    EXPECT_EQ(numbers(at_c), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(a.try_recv(), std::nullopt);
}

TEST(MsgDispatcher, DroppedClientsAreSkippedAndALoneClientStillRunsTheCallback) {
    MsgDispatcher dispatcher;
    Passes passes = Passes::make();
    passes.install(dispatcher);
    Messenger project = dispatcher.add_sender();

    // A lone client's message reaches nobody; the pass still ends with the callback.
    project.notify_dispatcher(numbered(1));
    ASSERT_TRUE(passes.wait());
    EXPECT_EQ(project.try_recv(), std::nullopt);

    std::optional<Messenger> closed_view = dispatcher.add_sender();
    Messenger view = dispatcher.add_sender();
    EXPECT_EQ(view.id(), 2u);
    closed_view.reset();
    // A duplicate sends under the same id: what it sends never reaches its component.
    const Messenger duplicate = view.duplicate();
    EXPECT_EQ(duplicate.id(), 2u);
    EXPECT_TRUE(duplicate.is_send_only());
    duplicate.notify_dispatcher(numbered(2));
    project.notify_dispatcher(numbered(3));
    std::vector<Msg> at_project;
    receive_until(project, at_project, 1, passes);
    EXPECT_EQ(numbers(at_project), (std::vector<std::uint64_t>{2}));
    std::vector<Msg> at_view;
    receive_until(view, at_view, 1, passes);
    EXPECT_EQ(numbers(at_view), (std::vector<std::uint64_t>{3}));
    // A client registered after the drop still takes the next id.
    EXPECT_EQ(dispatcher.add_sender().id(), 3u);
}

TEST(MsgDispatcher, ASecondCallbackReplacesTheFirst) {
    MsgDispatcher dispatcher;
    Messenger a = dispatcher.add_sender();
    Messenger b = dispatcher.add_sender();
    Passes first = Passes::make();
    first.install(dispatcher);
    Passes second = Passes::make();
    {
        auto tx = std::move(first.tx);  // the installed callback holds the only other sending end
    }
    second.install(dispatcher);
    // The first callback was dropped when the second came in.
    EXPECT_TRUE(first.rx.is_disconnected());

    a.notify_dispatcher(numbered(1));
    std::vector<Msg> got;
    receive_until(b, got, 1, second);
    EXPECT_EQ(numbers(got), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(first.rx.try_recv().error(), lib_utils::TryRecvError::Disconnected);
}

// The relay thread owns its handles: once the dispatcher and every messenger are gone
// it ends and drops the post-send slot, which disconnects the channel its callback holds.
TEST(MsgDispatcher, RelayThreadEndsWhenTheDispatcherAndEveryClientAreGone) {
    struct Case {
        const char* name;
        int clients;
        int messages;
    };
    const Case cases[] = {{"no clients", 0, 0}, {"idle clients", 3, 0}, {"messages in flight", 3, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [alive_tx, alive_rx] = lib_utils::channel<int>();
        auto token = std::make_shared<int>(0);
        {
            std::optional<MsgDispatcher> dispatcher{std::in_place};
            dispatcher->set_post_send([alive_tx, token] { (void)alive_tx.send(1); });
            { auto dropped = std::move(alive_tx); }
            std::vector<Messenger> clients;
            for (int i = 0; i < c.clients; ++i) clients.push_back(dispatcher->add_sender());
            for (int i = 0; i < c.messages; ++i) clients[0].notify_dispatcher(numbered(i));
            dispatcher.reset();
        }
        // recv gives nothing only once every sending end is gone: the callback was dropped.
        for (;;) {
            auto pass = alive_rx.recv_timeout(kPatience);
            if (pass) continue;
            ASSERT_EQ(pass.error(), lib_utils::TryRecvError::Disconnected) << "the relay thread is still running";
            break;
        }
        EXPECT_EQ(token.use_count(), 1);
    }
}

TEST(MsgDispatcher, MessagesSentBeforeTheDispatcherWentAwayAreStillRelayed) {
    std::optional<MsgDispatcher> dispatcher{std::in_place};
    Passes passes = Passes::make();
    passes.install(*dispatcher);
    Messenger sender = dispatcher->add_sender();
    Messenger receiver = dispatcher->add_sender();
    for (std::uint64_t n = 0; n < 100; ++n) sender.notify_dispatcher(numbered(n));
    dispatcher.reset();
    {
        Messenger gone = std::move(sender);
    }
    std::vector<Msg> got;
    receive_until(receiver, got, 100, passes);
    ASSERT_EQ(got.size(), 100u);
    for (std::uint64_t n = 0; n < 100; ++n) EXPECT_EQ(number(got[n]), n);
}

// The relay loop on the test's own thread: it relays what is left in the inbox after
// the last sending end is gone, as one pass with one callback, never to the sender of
// every message of the pass nor to a client that only sends, and returns having
// released its handles.
TEST(MsgLoop, DrainsTheInboxInOnePassAndReturns) {
    using lib_model::messenger::SharedPass;
    auto [inbox_tx, inbox_rx] = lib_utils::channel<Envelope<Msg>>();
    auto registry = std::make_shared<Registry<Msg>>();
    auto [queue0_tx, queue0_rx] = lib_utils::channel<SharedPass<Msg>>();
    auto [queue2_tx, queue2_rx] = lib_utils::channel<SharedPass<Msg>>();
    registry->entries.push_back(RegistryEntry<Msg>{std::move(queue0_tx), 0});
    registry->entries.push_back(RegistryEntry<Msg>{std::nullopt, 1});
    registry->entries.push_back(RegistryEntry<Msg>{std::move(queue2_tx), 2});

    for (std::uint64_t n = 0; n < 3; ++n) (void)inbox_tx.send(Envelope<Msg>{numbered(n), 0});
    auto post_send = std::make_shared<PostSendSlot>();
    int calls = 0;
    // The first pass takes all three; its callback drops the last sending end.
    std::optional<lib_utils::Sender<Envelope<Msg>>> last_sender{std::move(inbox_tx)};
    post_send->callback = [&] {
        ++calls;
        last_sender.reset();
    };
    lib_model::messenger::run_msg_loop_non_wasm<Msg>(std::move(inbox_rx), registry, post_send,
                                                     std::chrono::nanoseconds(0));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(registry.use_count(), 1);
    EXPECT_EQ(post_send.use_count(), 1);
    EXPECT_EQ(queue0_rx.try_recv().error(), lib_utils::TryRecvError::Empty);  // all its own
    auto pass = queue2_rx.try_recv();
    ASSERT_TRUE(pass.has_value());
    ASSERT_EQ((*pass)->size(), 3u);
    for (std::uint64_t n = 0; n < 3; ++n) EXPECT_EQ(number((**pass)[n].msg), n);
    EXPECT_EQ(queue2_rx.try_recv().error(), lib_utils::TryRecvError::Empty);
}

namespace {

// A payload that counts how often it is copied.
struct Counted {
    std::shared_ptr<std::atomic<int>> copies = std::make_shared<std::atomic<int>>(0);
    int value = 0;
    Counted() = default;
    explicit Counted(int v) : value(v) {}
    Counted(const Counted& other) : copies(other.copies), value(other.value) { ++*copies; }
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted&) = delete;
    Counted& operator=(Counted&&) noexcept = default;
};

}  // namespace

// Every receiving client copies each message it takes once; clients that only send
// or are gone cost nothing, and the relay itself copies nothing.
TEST(MsgDispatcher, EachReceiverCopiesWhatItTakesAndNoOneElseCopies) {
    BasicMsgDispatcher<Counted> dispatcher;
    Passes passes = Passes::make();
    passes.install(dispatcher);
    std::vector<BasicMessenger<Counted>> clients;
    clients.push_back(dispatcher.add_sender());
    clients.push_back(dispatcher.add_send_only_sender());
    for (int i = 2; i < 5; ++i) clients.push_back(dispatcher.add_sender());
    auto closed = std::move(clients[3]);
    { auto gone = std::move(closed); }

    struct Sent {
        int value;
        std::size_t sender;
        int expected_copies;  // the number of live receiving clients but the sender
    };
    const Sent sent[] = {{10, 0, 2}, {12, 2, 2}, {14, 4, 2}, {11, 1, 3}};
    std::vector<std::shared_ptr<std::atomic<int>>> counters;
    for (const Sent& s : sent) {
        Counted message(s.value);
        counters.push_back(message.copies);
        clients[s.sender].notify_dispatcher(std::move(message));
    }
    const auto values = [](const std::vector<Counted>& got) {
        std::vector<int> out;
        for (const Counted& c : got) out.push_back(c.value);
        return out;
    };
    std::vector<Counted> at0, at2, at4;
    receive_until(clients[0], at0, 3, passes);
    receive_until(clients[2], at2, 3, passes);
    receive_until(clients[4], at4, 3, passes);
    EXPECT_EQ(values(at0), (std::vector<int>{12, 14, 11}));
    EXPECT_EQ(values(at2), (std::vector<int>{10, 14, 11}));
    EXPECT_EQ(values(at4), (std::vector<int>{10, 12, 11}));
    for (std::size_t i = 0; i < std::size(sent); ++i) {
        EXPECT_EQ(counters[i]->load(), sent[i].expected_copies) << "message " << sent[i].value;
    }
}

namespace {

// A message the size of a level command carrying a large drawing.
struct DrawingMessage {
    lib_model::level::drawing::Drawing drawing;
};

}  // namespace

// Fanning a large drawing out to many clients shares its pixels: every receiver holds
// the sent image itself, not a copy of it.
TEST(MsgDispatcher, LargePayloadsAreSharedNotCopied) {
    using lib_utils::image::DynamicImage;
    using lib_utils::image::PixelLayout;
    BasicMsgDispatcher<DrawingMessage> dispatcher;
    Passes passes = Passes::make();
    passes.install(dispatcher);
    auto sender = dispatcher.add_sender();
    std::vector<BasicMessenger<DrawingMessage>> receivers;
    for (int i = 0; i < 24; ++i) receivers.push_back(dispatcher.add_sender());

    auto message = DrawingMessage{{lib_model::level::drawing::DrawingImage::dyn_image(
                                       DynamicImage::blank(2048, 1536, PixelLayout::Rgba8)),
                                   std::nullopt}};
    const std::shared_ptr<const DynamicImage> image =
        message.drawing.image.get_if<lib_model::level::drawing::DynImage>()->image;
    sender.notify_dispatcher(std::move(message));

    std::vector<DrawingMessage> delivered;
    for (auto& receiver : receivers) {
        std::vector<DrawingMessage> got;
        receive_until(receiver, got, 1, passes);
        ASSERT_EQ(got.size(), 1u);
        const auto* held = got[0].drawing.image.get_if<lib_model::level::drawing::DynImage>();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->image.get(), image.get());
        delivered.push_back(std::move(got[0]));
    }
    // Ours and one per receiver: the sent message went with the last receiver's take.
    EXPECT_EQ(image.use_count(), 25);
    for (auto& receiver : receivers) EXPECT_FALSE(receiver.try_recv().has_value());
}

TEST(Announcer, DropsWithoutAMessengerAndSendsAsClientOneWithOne) {
    MsgDispatcher dispatcher;
    Passes passes = Passes::make();
    passes.install(dispatcher);
    Messenger project = dispatcher.add_sender();

    Announcer announcer;
    EXPECT_FALSE(announcer.is_attached());
    announcer.announce(numbered(1));  // dropped: the model is not on a bus

    announcer.attach(dispatcher.add_send_only_sender());
    EXPECT_TRUE(announcer.is_attached());
    Messenger view = dispatcher.add_sender();
    EXPECT_EQ(view.id(), 2u);
    announcer.announce(numbered(2));
    // A copy of the model announces on the same client.
    const Announcer copy = announcer;
    copy.announce(numbered(3));
    for (Messenger* client : {&project, &view}) {
        std::vector<Msg> got;
        receive_until(*client, got, 2, passes);
        EXPECT_EQ(numbers(got), (std::vector<std::uint64_t>{2, 3}));
    }
}

}  // namespace bus_test
