#pragma once
// The project's message bus over `Msg` (the relay and its rules:
// lib_model/messenger/bus.hpp), and the model's way of announcing on it.
//
// Registration order of an open project: the project (client 0), the model's own
// messenger (client 1, made with `add_send_only_sender`: the model only announces),
// then every pane, editor and level viewport as it is built.

#include <optional>
#include <utility>

#include "lib_model/bus/bus.hpp"
#include "lib_model/bus/msg.hpp"

namespace lib_model::messenger {

using Messenger = BasicMessenger<Msg>;
using MsgDispatcher = BasicMsgDispatcher<Msg>;

// The model's optional end of the bus. Model operations and commands announce what
// they changed through it; a model that is not part of an open project has none and
// drops its announcements, and its operations succeed all the same. Announcing never
// waits, so it may happen under the model's write lock, on any thread.
class Announcer {
public:
    Announcer() = default;
    // A copy announces on a duplicate of the same client.
    Announcer(const Announcer& other) : messenger_(duplicate(other.messenger_)) {}
    Announcer& operator=(const Announcer& other) {
        if (this != &other) messenger_ = duplicate(other.messenger_);
        return *this;
    }
    Announcer(Announcer&&) noexcept = default;
    Announcer& operator=(Announcer&&) noexcept = default;

    // Attaches the model's messenger, replacing (and dropping) any earlier one.
    void attach(Messenger messenger) { messenger_.emplace(std::move(messenger)); }
    [[nodiscard]] bool is_attached() const { return messenger_.has_value(); }
    // Sends `msg` to every other client of the bus, or drops it when none is attached.
    void announce(Msg msg) const {
        if (messenger_) messenger_->notify_dispatcher(std::move(msg));
    }

private:
    static std::optional<Messenger> duplicate(const std::optional<Messenger>& messenger) {
        if (!messenger) return std::nullopt;
        return messenger->duplicate();
    }

    std::optional<Messenger> messenger_;
};

extern template class BasicMessenger<Msg>;
extern template class BasicMsgDispatcher<Msg>;
extern template void relay_pass<Msg>(const SharedPass<Msg>&, const std::vector<RegistryEntry<Msg>>&);
extern template void run_msg_loop_non_wasm<Msg>(lib_utils::Receiver<Envelope<Msg>>, std::shared_ptr<Registry<Msg>>,
                                                std::shared_ptr<PostSendSlot>, std::chrono::nanoseconds);

}  // namespace lib_model::messenger
