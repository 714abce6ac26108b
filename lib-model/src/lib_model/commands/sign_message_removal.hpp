#pragma once
// Bulk removal of sign messages from the model by the class a sign command names:
// every automatic message for `SignMsgRemoveAllAutomatic`, every manual one for
// `SignMsgRemoveAllManual`, every message for `SignMsgRemoveAll`; answers how many went
// and, when `removed` is given, appends them to it in key order. Any other command is
// logged at debug level and changes nothing (0). No order, flag or announcement
// changes; never fails. Class removals of sign messages all go through here.
//
// `signmsg_remove_for_missing_faces` removes the messages of one sign that stand on
// faces it lacks (every message of a sign the model lacks) and returns them in key
// order: what a change of a sign's faces (a type change, a type update, their undo and
// redo) calls once the sign has its new faces, so that no message outlives its face.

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

std::vector<std::pair<SignMsgKey, sign_msg::SignMsgType>> signmsg_remove_for_missing_faces(Model& model,
                                                                                          const SignKey& sign);

}  // namespace lib_model::model
