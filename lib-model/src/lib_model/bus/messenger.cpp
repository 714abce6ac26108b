#include "lib_model/bus/messenger.hpp"

namespace lib_model::messenger {

template class BasicMessenger<Msg>;
template class BasicMsgDispatcher<Msg>;
template void relay_pass<Msg>(const SharedPass<Msg>&, const std::vector<RegistryEntry<Msg>>&);
template void run_msg_loop_non_wasm<Msg>(lib_utils::Receiver<Envelope<Msg>>, std::shared_ptr<Registry<Msg>>,
                                         std::shared_ptr<PostSendSlot>, std::chrono::nanoseconds);

}  // namespace lib_model::messenger
