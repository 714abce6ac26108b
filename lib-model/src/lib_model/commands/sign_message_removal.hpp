#pragma once
// Bulk removal of sign messages from the model by the class a sign command names:
// every automatic message for `SignMsgRemoveAllAutomatic`, every manual one for
// `SignMsgRemoveAllManual`, every message for `SignMsgRemoveAll`; answers how many went
// and, when `removed` is given, appends them to it in key order. Any other command is
// logged at debug level and changes nothing (0). No order, flag or announcement
// changes; never fails. Class removals of sign messages all go through here.

#include <cstddef>
#include <utility>
#include <vector>

#include "lib_model/commands/sign.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"

namespace lib_model::model {

struct Model;

std::size_t signmsg_remove_batch(Model& model, const ::lib_model::commands::sign::SignCmd& command,
                                 std::vector<std::pair<SignMsgKey, sign_msg::SignMsgType>>* removed = nullptr);

}  // namespace lib_model::model
