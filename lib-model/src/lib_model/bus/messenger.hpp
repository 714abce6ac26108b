#pragma once
// The project's message bus over `Msg` (the relay and its rules:
// lib_model/bus/bus.hpp), and the model's way of announcing on it: the model's
// `Announcer` (lib_model/model/announcer.hpp) sends through the messenger attached to it.
//
// Registration order of an open project: the project (client 0), the model's own
// messenger (client 1, made with `add_send_only_sender`: the model only announces),
// then every pane, editor and level viewport as it is built.

#include "lib_model/bus/bus.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/announcer.hpp"

namespace lib_model::messenger {

using MsgDispatcher = BasicMsgDispatcher<Msg>;

extern template class BasicMessenger<Msg>;
extern template class BasicMsgDispatcher<Msg>;
extern template void relay_pass<Msg>(const SharedPass<Msg>&, const std::vector<RegistryEntry<Msg>>&);
extern template void run_msg_loop_non_wasm<Msg>(lib_utils::Receiver<Envelope<Msg>>, std::shared_ptr<Registry<Msg>>,
                                                std::shared_ptr<PostSendSlot>, std::chrono::nanoseconds);

}  // namespace lib_model::messenger
