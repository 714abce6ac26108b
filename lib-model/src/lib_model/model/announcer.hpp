#pragma once
// The model's own end of the project's message bus, as the model sees it: the
// `Announcer` every `Model` holds, and the five changes the model's own operations
// announce through it (`ModelAnnouncement`).
//
// The bus itself, its message `Msg` (which also carries command requests) and the
// `Messenger` belong to the edit layer (lib_model/bus/, in lib_model_edit); this header
// only names them. Each of the five announcements is also a variant of `Msg`, the same
// type under the same name (`Msg::SignCreated`), so a receiver cannot tell who sent it.
// The edit layer attaches the project's messenger (`attach`) and announces any `Msg`
// (`announce(Msg)`); both are defined there (lib_model/bus/messenger.cpp), behind the
// `Endpoint` it implements.
//
// A model that is not part of an open project has no messenger and drops its
// announcements; its operations succeed all the same. Announcing never waits, so it may
// happen under the model's write lock, on any thread.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

#include "lib_model/keys.hpp"

namespace lib_model::messenger {

template <class M>
class BasicMessenger;
struct Msg;
using Messenger = BasicMessenger<Msg>;

// A sign was made or restored.
struct SignCreated {
    static constexpr std::string_view kName = "SignCreated";
    SignKey sign;
    bool operator==(const SignCreated&) const = default;
};
struct SignUpdated {
    static constexpr std::string_view kName = "SignUpdated";
    SignKey sign;
    bool operator==(const SignUpdated&) const = default;
};
struct SignRemoved {
    static constexpr std::string_view kName = "SignRemoved";
    SignKey sign;
    bool operator==(const SignRemoved&) const = default;
};
// The number of signs whose id changed; each was announced by `SignUpdated` first.
struct SignIdsReenumerated {
    static constexpr std::string_view kName = "SignIdsReenumerated";
    std::uint64_t count = 0;
    bool operator==(const SignIdsReenumerated&) const = default;
};
// New sign messages were installed, or their order, marking or visibility changed.
struct SignMessageOrderChanged {
    static constexpr std::string_view kName = "SignMessageOrderChanged";
    bool operator==(const SignMessageOrderChanged&) const = default;
};

using ModelAnnouncement =
    std::variant<SignCreated, SignUpdated, SignRemoved, SignIdsReenumerated, SignMessageOrderChanged>;

class Announcer {
public:
    // What an attached announcer sends through: the edit layer's messenger
    // (lib_model/bus/messenger.cpp). Nothing else implements it.
    class Endpoint {
    public:
        Endpoint() = default;
        Endpoint(const Endpoint&) = delete;
        Endpoint& operator=(const Endpoint&) = delete;
        virtual ~Endpoint() = default;
        virtual void send(ModelAnnouncement announcement) const = 0;
        virtual void send(Msg msg) const = 0;
        // An endpoint on a duplicate of the same client.
        [[nodiscard]] virtual std::unique_ptr<Endpoint> duplicate() const = 0;
    };

    Announcer() = default;
    // A copy announces on a duplicate of the same client.
    Announcer(const Announcer& other) : endpoint_(duplicate(other.endpoint_)) {}
    Announcer& operator=(const Announcer& other) {
        if (this != &other) endpoint_ = duplicate(other.endpoint_);
        return *this;
    }
    Announcer(Announcer&&) noexcept = default;
    Announcer& operator=(Announcer&&) noexcept = default;
    ~Announcer() = default;

    // Attaches the model's messenger, replacing (and dropping) any earlier one (defined
    // by the edit layer).
    void attach(Messenger messenger);
    [[nodiscard]] bool is_attached() const { return endpoint_ != nullptr; }
    // Sends `announcement` to every other client of the bus, or drops it when none is
    // attached.
    void announce(ModelAnnouncement announcement) const {
        if (endpoint_) endpoint_->send(std::move(announcement));
    }
    // The same for any message of the bus (defined by the edit layer).
    void announce(Msg msg) const;

private:
    static std::unique_ptr<Endpoint> duplicate(const std::unique_ptr<Endpoint>& endpoint) {
        return endpoint ? endpoint->duplicate() : nullptr;
    }

    std::unique_ptr<Endpoint> endpoint_;
};

}  // namespace lib_model::messenger
