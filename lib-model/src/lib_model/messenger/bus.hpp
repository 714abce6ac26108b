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
// detached relay thread. The relay takes each message from the inbox and hands every
// other registered client a copy of it (never the sender: a client never receives its
// own messages), in registration order, all clients before the next message. So each
// client receives the messages of one sender in the order they were sent, and those of
// all senders in the order the inbox took them. After a pass that relayed anything the
// relay runs the post-send callback once, then pauses `kIdlePause` (2 ms), so that a
// burst asks for at most one repaint per pause; when the inbox is quiet it waits for
// the next message instead of polling, so an idle bus costs nothing.
//
// Copies: every receiving client but the last gets a copy, the last receives the sent
// message itself. A client registered with `add_send_only_sender` (the model's own,
// which only announces) has no queue: it is skipped without a copy, so nothing piles
// up for it. A client whose messenger was dropped (a closed view) keeps its entry; what
// is relayed to it is dropped silently.
//
// Lifetime: the relay thread owns everything it touches (the inbox's receiving end and
// shared handles of the registry and of the post-send slot), so nothing it uses dies
// before it. It ends by itself once the inbox is drained and no sending end is left:
// the dispatcher's and every messenger's (and every copy of one). Messages sent before
// the last sending end went away are still relayed. Nobody waits for it. A post-send
// callback must not hold a messenger of its own bus or the dispatcher: the thread would
// keep itself alive.
//
// The bus is a template over the message type so that the relay can be exercised with
// other payloads; the application's bus is `MsgDispatcher`/`Messenger` over `Msg`
// (lib_model/messenger/messenger.hpp).

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// The relay's pause after a pass that relayed something.
inline constexpr std::chrono::nanoseconds kIdlePause = std::chrono::milliseconds(2);

// A message in the inbox with the id of the client that sent it.
template <class M>
struct Envelope {
    M msg;
    std::uint64_t sender = 0;
};

// One registered client: the sending end of its queue (none for a client that only
// sends) and its id.
template <class M>
struct RegistryEntry {
    std::optional<lib_utils::Sender<M>> queue;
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
// id and takes from a queue of its own. A copy is a duplicate with the same id, inbox
// and queue, for a part of the component that sends too (what it sends never comes
// back to the component).
template <class M>
class BasicMessenger {
public:
    // Hands `msg` to the bus for every other client. Never waits. When the bus is gone
    // the message is dropped and the first such failure logged at trace level.
    void notify_dispatcher(M msg) const {
        if (inbox_.send(Envelope<M>{std::move(msg), id_})) return;
        (void)lib_log::ok_or_log_trace_once(lib_utils::Status(lib_utils::fail("sending on a disconnected channel")));
    }

    // The next message others sent to this client, or nothing when none is waiting
    // (always nothing for a client that only sends). Never waits.
    [[nodiscard]] std::optional<M> try_recv() {
        if (!queue_) return std::nullopt;
        auto next = queue_->try_recv();
        if (!next) return std::nullopt;
        return std::move(*next);
    }

    [[nodiscard]] std::uint64_t id() const { return id_; }
    [[nodiscard]] bool is_send_only() const { return queue_ == nullptr; }

private:
    friend class BasicMsgDispatcher<M>;
    BasicMessenger(lib_utils::Sender<Envelope<M>> inbox, std::uint64_t id,
                   std::shared_ptr<lib_utils::Receiver<M>> queue)
        : inbox_(std::move(inbox)), queue_(std::move(queue)), id_(id) {}

    lib_utils::Sender<Envelope<M>> inbox_;
    std::shared_ptr<lib_utils::Receiver<M>> queue_;  // null for a client that only sends
    std::uint64_t id_ = 0;
};

// Hands one message to every registered client but its sender, in registration order:
// a copy to each but the last receiving client, the message itself to the last. A
// client without a queue is skipped; a send to a gone client drops its copy silently.
template <class M>
void process_message(M msg, std::uint64_t sender, const std::vector<RegistryEntry<M>>& entries) {
    const auto receives = [sender](const RegistryEntry<M>& entry) {
        return entry.id != sender && entry.queue.has_value();
    };
    std::size_t last = entries.size();
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (receives(entries[i])) {
            last = i;
            break;
        }
    }
    for (std::size_t i = 0; i < last; ++i) {
        if (receives(entries[i])) (void)entries[i].queue->send(M(msg));
    }
    if (last < entries.size()) (void)entries[last].queue->send(std::move(msg));
}

// The relay thread's body: relays until the inbox is drained and has no sending end
// left, then releases its handles and returns.
template <class M>
void run_msg_loop_non_wasm(lib_utils::Receiver<Envelope<M>> inbox, std::shared_ptr<Registry<M>> registry,
                           std::shared_ptr<PostSendSlot> post_send, std::chrono::nanoseconds idle_pause) {
    OVX_LOG(lib_utils::log::Level::Trace, kBusLogTarget, "MsgDispatcher::msg_loop started.");
    const auto relay = [&registry](Envelope<M> envelope) {
        std::lock_guard lock(registry->mutex);
        process_message(std::move(envelope.msg), envelope.sender, registry->entries);
    };
    bool relayed = false;
    for (;;) {
        auto next = inbox.try_recv();
        if (next) {
            relay(std::move(*next));
            relayed = true;
            continue;
        }
        if (next.error() == lib_utils::TryRecvError::Disconnected) break;
        if (relayed) {
            {
                std::lock_guard lock(post_send->mutex);
                if (post_send->callback) post_send->callback();
            }
            relayed = false;
            std::this_thread::sleep_for(idle_pause);
            continue;
        }
        // Quiet: wait for the next message rather than waking every pause.
        auto waited = inbox.recv();
        if (!waited) break;
        relay(std::move(*waited));
        relayed = true;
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
        auto [queue_tx, queue_rx] = lib_utils::channel<M>();
        std::lock_guard lock(registry_->mutex);
        const std::uint64_t id = registry_->entries.size();
        registry_->entries.push_back(RegistryEntry<M>{std::move(queue_tx), id});
        return BasicMessenger<M>(inbox_, id, std::make_shared<lib_utils::Receiver<M>>(std::move(queue_rx)));
    }

    // Registers a client that only sends: it takes an id like any other, but nothing
    // is relayed to it (its `try_recv` gives nothing).
    [[nodiscard]] BasicMessenger<M> add_send_only_sender() {
        std::lock_guard lock(registry_->mutex);
        const std::uint64_t id = registry_->entries.size();
        registry_->entries.push_back(RegistryEntry<M>{std::nullopt, id});
        return BasicMessenger<M>(inbox_, id, nullptr);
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
