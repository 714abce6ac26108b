/*
 * Compiles the bus templates for `Msg` once, for the header's extern declarations to link against,
 * and connects the model's announcer to the bus. An announcement passes from the announcer through
 * its endpoint to a messenger and into the dispatcher's inbox; with no messenger attached it is
 * dropped.
 */
#include "lib_model/bus/messenger.hpp"

#include <memory>
#include <utility>
#include <variant>

namespace lib_model::messenger {

template class BasicMessenger<Msg>;
template class BasicMsgDispatcher<Msg>;
template void relay_pass<Msg>(const SharedPass<Msg>&, const std::vector<RegistryEntry<Msg>>&);
template void run_msg_loop_non_wasm<Msg>(lib_utils::Receiver<Envelope<Msg>>, std::shared_ptr<Registry<Msg>>,
                                         std::shared_ptr<PostSendSlot>, std::chrono::nanoseconds);

namespace {

// The model's announcer attached to a messenger: the model's own announcements are the
// `Msg` variants of the same types.
class MessengerEndpoint final : public Announcer::Endpoint {
public:
    explicit MessengerEndpoint(Messenger messenger) : messenger_(std::move(messenger)) {}

    void send(ModelAnnouncement announcement) const override {
        // Whichever alternative is held converts to a `Msg`, and moving is fine because the
        // announcement is this call's own copy.
        std::visit([this](auto& held) { messenger_.notify_dispatcher(Msg{std::move(held)}); }, announcement);
    }
    void send(Msg msg) const override { messenger_.notify_dispatcher(std::move(msg)); }
    [[nodiscard]] std::unique_ptr<Endpoint> duplicate() const override {
        return std::make_unique<MessengerEndpoint>(messenger_.duplicate());
    }

private:
    Messenger messenger_;
};

}  // namespace

// Attaching again replaces the earlier endpoint.
void Announcer::attach(Messenger messenger) { endpoint_ = std::make_unique<MessengerEndpoint>(std::move(messenger)); }

void Announcer::announce(Msg msg) const {
    if (endpoint_) endpoint_->send(std::move(msg));
}

}  // namespace lib_model::messenger
