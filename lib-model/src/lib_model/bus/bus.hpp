#pragma once
// The message bus of an open project: components tell each other what happened
// without knowing each other.
//
//     MsgDispatcher dispatcher;                        // starts the relay thread
//     Messenger project = dispatcher.add_sender();     // client 0
//     Messenger model = dispatcher.add_send_only_sender();  // client 1, sends only
//     Messenger view = dispatcher.add_sender();        // client 2, ...
//     dispatcher.set_post_send([window] { window.request_repaint(); });
//     view.notify_dispatcher(Msg{Msg::SignSelected{key}});   // any thread, never waits
//     while (auto msg = project.try_recv()) handle(*msg);   // main thread, once a frame
//
// The dispatcher owns an inbox that every messenger sends into, a registry of the
// clients in registration order (ids 0, 1, 2, ...; entries are never removed), and a
// detached relay thread. Each pass of the relay takes every message waiting in the
// inbox and hands it to every registered client, where each client takes a copy of
// its own of every message but those it sent itself (a client never receives its own
// messages), in the order the inbox took them: so each client receives the messages
// of one sender in the order they were sent, and those of all senders in one order,
// the same for every client. After the pass the relay runs the post-send callback
// once, then pauses `kIdlePause` (2 ms): a burst costs at most one repaint request
// per pause, and the next pass takes everything that came meanwhile in bulk. When the
// inbox is quiet the relay waits for the next message instead of polling, so an idle
// bus costs nothing and a lone message is relayed at once.
//
// Copies: a pass's messages are held once, immutable, and shared by the queues of
// the clients that receive them; `try_recv` hands out a copy of the next one, so every
// receiver owns what it takes (and may consume it) while the relay's work per pass
// does not grow with the size of the messages. The pass goes when the last client has
// taken what it holds for it: a receiving client must drain its queue. A client
// registered with `add_send_only_sender` (the model's own, which only announces) has
// no queue, and a client whose messenger was dropped (a closed view) can no longer
// receive: both keep their entries and ids, and nothing is kept for them.
//
// Lifetime: the relay thread owns everything it touches (the inbox's receiving end and
// shared handles of the registry and of the post-send slot), so nothing it uses dies
// before it. It ends by itself once the inbox is drained and no sending end is left:
// the dispatcher's and every messenger's (and every duplicate's). Messages sent before
// the last sending end went away are still relayed. Nobody waits for it. A post-send
// callback must not hold a messenger of its own bus or the dispatcher: the thread would
// keep itself alive.
//
// The bus is a template over the message type so that the relay can be exercised with
// other payloads; the application's bus is `MsgDispatcher`/`Messenger` over `Msg`
// (lib_model/bus/messenger.hpp).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "lib_log/result_extensions.hpp"
#include "lib_utils/channel.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/fatal.hpp"
#include "lib_utils/log.hpp"

namespace lib_model::messenger {

inline constexpr std::string_view kBusLogTarget = "lib_model::messenger";

// The relay's pause after each pass.
inline constexpr std::chrono::nanoseconds kIdlePause = std::chrono::milliseconds(2);

// A message in the inbox with the id of the client that sent it.
template <class M>
struct Envelope {
    M msg;
    std::uint64_t sender = 0;
};

// The messages one pass of the relay took from the inbox, in inbox order; shared,
// never changed, by the queues of the clients that receive them.
template <class M>
using SharedPass = std::shared_ptr<const std::deque<Envelope<M>>>;

// One registered client: the sending end of its queue (none for a client that only
// sends) and its id.
template <class M>
struct RegistryEntry {
    std::optional<lib_utils::Sender<SharedPass<M>>> queue;
    std::uint64_t id = 0;
};

// The clients in registration order, shared by the dispatcher and its relay thread.
template <class M>
struct Registry {
    std::mutex mutex;
    std::vector<RegistryEntry<M>> entries;
};

// The callback run after a relaying pass, shared by the dispatcher and its relay thread.
struct PostSendSlot {
    std::mutex mutex;
    std::function<void()> callback;  // empty until installed
};

template <class M>
class BasicMsgDispatcher;

// One component's end of the bus: sends into the dispatcher's inbox under its client
// id and takes from a queue of its own. Owned by one component; `duplicate` gives a
// part of it that only sends (an inspector window of a viewport) an end with the same
// id, so what that part sends never comes back to the component.
template <class M>
class BasicMessenger {
public:
    BasicMessenger(BasicMessenger&&) noexcept = default;
    BasicMessenger& operator=(BasicMessenger&&) noexcept = default;
    BasicMessenger(const BasicMessenger&) = delete;
    BasicMessenger& operator=(const BasicMessenger&) = delete;

    // Hands `msg` to the bus for every other client. Never waits. When the bus is gone
    // the message is dropped and the first such failure logged at trace level.
    void notify_dispatcher(M msg) const {
        if (inbox_.send(Envelope<M>{std::move(msg), id_})) return;
        (void)lib_log::ok_or_log_trace_once(lib_utils::Status(lib_utils::fail("sending on a disconnected channel")));
    }

    // A copy of the next message others sent, or nothing when none is waiting (always
    // nothing for a client that only sends). Never waits. One thread takes at a time.
    [[nodiscard]] std::optional<M> try_recv() {
        auto received = try_recv_with_sender();
        if (!received) return std::nullopt;
        return std::move(received->msg);
    }

    // The same with the id of the client that sent the message.
    [[nodiscard]] std::optional<Envelope<M>> try_recv_with_sender() {
        if (!queue_) return std::nullopt;
        Queue& queue = *queue_;
        for (;;) {
            if (queue.current) skip_own_messages(queue);
            if (queue.current) {
                std::optional<Envelope<M>> taken((*queue.current)[queue.next++]);
                skip_own_messages(queue);
                return taken;
            }
            auto pass = queue.passes.try_recv();
            if (!pass) return std::nullopt;
            queue.current = std::move(*pass);
            queue.next = 0;
        }
    }

    // An end that sends under this client's id and receives nothing.
    [[nodiscard]] BasicMessenger duplicate() const { return BasicMessenger(inbox_, id_, std::nullopt); }

    [[nodiscard]] std::uint64_t id() const { return id_; }
    [[nodiscard]] bool is_send_only() const { return !queue_.has_value(); }

private:
    friend class BasicMsgDispatcher<M>;

    struct Queue {
        lib_utils::Receiver<SharedPass<M>> passes;
        SharedPass<M> current;  // the pass being taken from
        std::size_t next = 0;   // its next message
    };

    BasicMessenger(lib_utils::Sender<Envelope<M>> inbox, std::uint64_t id, std::optional<Queue> queue)
        : inbox_(std::move(inbox)), queue_(std::move(queue)), id_(id) {}

    // Moves past this client's own messages; lets go of a pass taken to its end, so a
    // pass held here always has a message left to take.
    void skip_own_messages(Queue& queue) const {
        const auto& pass = *queue.current;
        while (queue.next < pass.size() && pass[queue.next].sender == id_) ++queue.next;
        if (queue.next == pass.size()) queue.current.reset();
    }

    lib_utils::Sender<Envelope<M>> inbox_;
    std::optional<Queue> queue_;  // none for a client that only sends
    std::uint64_t id_ = 0;
};

// Hands one pass to every registered client that can receive something of it: not to
// clients that only send, nor to the sender of every message in it. A client that is
// gone drops it silently.
template <class M>
void relay_pass(const SharedPass<M>& pass, const std::vector<RegistryEntry<M>>& entries) {
    if (pass->empty()) return;
    std::optional<std::uint64_t> only_sender = pass->front().sender;
    for (const Envelope<M>& envelope : *pass) {
        if (envelope.sender != *only_sender) {
            only_sender.reset();
            break;
        }
    }
    for (const RegistryEntry<M>& entry : entries) {
        if (!entry.queue || entry.id == only_sender) continue;
        (void)entry.queue->send(pass);
    }
}

// The relay thread's body. Each pass takes every message waiting in the inbox,
// relays them, runs the post-send callback and pauses `idle_pause`; a quiet inbox is
// waited on. Returns, having released its handles, once the inbox is drained and has
// no sending end left.
template <class M>
void run_msg_loop_non_wasm(lib_utils::Receiver<Envelope<M>> inbox, std::shared_ptr<Registry<M>> registry,
                           std::shared_ptr<PostSendSlot> post_send, std::chrono::nanoseconds idle_pause) {
    OVX_LOG(lib_utils::log::Level::Trace, kBusLogTarget, "MsgDispatcher::msg_loop started.");
    for (;;) {
        std::deque<Envelope<M>> taken;
        if (auto waiting = inbox.try_recv_all()) {
            taken = std::move(*waiting);
        } else if (waiting.error() == lib_utils::TryRecvError::Disconnected) {
            break;
        } else {
            // Quiet: wait for the next message rather than waking every pause.
            auto first = inbox.recv();
            if (!first) break;
            taken.push_back(std::move(*first));
            if (auto more = inbox.try_recv_all()) {
                for (Envelope<M>& envelope : *more) taken.push_back(std::move(envelope));
            }
        }
        {
            const SharedPass<M> pass = std::make_shared<const std::deque<Envelope<M>>>(std::move(taken));
            std::lock_guard lock(registry->mutex);
            relay_pass(pass, registry->entries);
        }
        {
            std::lock_guard lock(post_send->mutex);
            if (post_send->callback) post_send->callback();
        }
        std::this_thread::sleep_for(idle_pause);
    }
    registry.reset();
    post_send.reset();
    { auto released = std::move(inbox); }
    OVX_LOG(lib_utils::log::Level::Trace, kBusLogTarget, "MsgDispatcher::msg_loop stopped.");
}

// The bus itself. Made on the main thread with its project; clients register on the
// main thread. Not copyable: components receive it by reference to register.
template <class M>
class BasicMsgDispatcher {
public:
    // Starts the relay thread; a fatal error "failed to spawn thread" when the system
    // refuses to start it.
    BasicMsgDispatcher()
        : BasicMsgDispatcher(lib_utils::channel<Envelope<M>>(), std::make_shared<Registry<M>>()) {}

    BasicMsgDispatcher(const BasicMsgDispatcher&) = delete;
    BasicMsgDispatcher& operator=(const BasicMsgDispatcher&) = delete;
    BasicMsgDispatcher(BasicMsgDispatcher&&) noexcept = default;
    BasicMsgDispatcher& operator=(BasicMsgDispatcher&&) noexcept = default;

    // Registers a new client; its id is the number of clients registered before it.
    [[nodiscard]] BasicMessenger<M> add_sender() {
        auto [queue_tx, queue_rx] = lib_utils::channel<SharedPass<M>>();
        std::lock_guard lock(registry_->mutex);
        const std::uint64_t id = registry_->entries.size();
        registry_->entries.push_back(RegistryEntry<M>{std::move(queue_tx), id});
        return BasicMessenger<M>(inbox_, id, typename BasicMessenger<M>::Queue{std::move(queue_rx), nullptr, 0});
    }

    // Registers a client that only sends: it takes an id like any other, but nothing
    // is relayed to it (its `try_recv` gives nothing).
    [[nodiscard]] BasicMessenger<M> add_send_only_sender() {
        std::lock_guard lock(registry_->mutex);
        const std::uint64_t id = registry_->entries.size();
        registry_->entries.push_back(RegistryEntry<M>{std::nullopt, id});
        return BasicMessenger<M>(inbox_, id, std::nullopt);
    }

    // Installs the callback run (on the relay thread) after each relaying pass,
    // replacing and dropping any earlier one.
    void set_post_send(std::function<void()> callback) {
        {
            std::lock_guard lock(post_send_->mutex);
            std::swap(post_send_->callback, callback);
        }
        // The earlier callback is dropped here, outside the lock.
    }

private:
    BasicMsgDispatcher(std::pair<lib_utils::Sender<Envelope<M>>, lib_utils::Receiver<Envelope<M>>> inbox,
                       std::shared_ptr<Registry<M>> registry)
        : inbox_(std::move(inbox.first)), registry_(std::move(registry)),
          post_send_(std::make_shared<PostSendSlot>()) {
        registry_->entries.reserve(5);
        // std::function needs a copyable body: the relay's state travels in a shared
        // box that the thread empties at once, so it alone owns what it uses.
        struct RelayState {
            lib_utils::Receiver<Envelope<M>> inbox;
            std::shared_ptr<Registry<M>> registry;
            std::shared_ptr<PostSendSlot> post_send;
        };
        auto state = std::make_shared<std::optional<RelayState>>(
            RelayState{std::move(inbox.second), registry_, post_send_});
        auto started = lib_utils::spawn_detached([state] {
            RelayState owned = std::move(**state);
            state->reset();
            run_msg_loop_non_wasm<M>(std::move(owned.inbox), std::move(owned.registry), std::move(owned.post_send),
                                     kIdlePause);
        });
        if (!started) lib_utils::fatal_error("failed to spawn thread");
    }

    lib_utils::Sender<Envelope<M>> inbox_;
    std::shared_ptr<Registry<M>> registry_;
    std::shared_ptr<PostSendSlot> post_send_;
};

}  // namespace lib_model::messenger
