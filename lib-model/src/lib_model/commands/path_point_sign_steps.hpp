#pragma once
// The sign steps that deleting a path point and changing its kind use: capturing a
// sign with every message of its faces, and putting it back under the same keys.
//
// These are the sign commands' own steps (the same declarations as theirs, in their
// namespace); this header stands in for them until both command sets share one header.

#include <string>
#include <utility>
#include <vector>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"

namespace lib_model::commands::sign {

using lib_model::sign::Sign;
using lib_model::sign_msg::SignMsgType;

// Everything needed to bring a deleted sign back: its key, a full copy of the sign and
// every message of its faces (manual and automatic, with their keys, in key order).
struct SignRemoveData {
    SignKey sign_key;
    Sign sign;
    std::vector<std::pair<SignMsgKey, SignMsgType>> messages;

    bool operator==(const SignRemoveData&) const = default;
};

// "SignRemoveData { sign_key: …, sign: …, messages: [(…, …)] }".
std::string debug_text(const SignRemoveData& data);

// The sign and every message of its faces; "Sign not found". The caller holds a lock.
[[nodiscard]] lib_utils::Result<SignRemoveData> capture_sign_remove_data_from_model(const lib_model::model::Model& model,
                                                                                     const SignKey& key);
// The same under the read lock.
[[nodiscard]] lib_utils::Result<SignRemoveData> capture_sign_remove_data(const ModelHandle& model,
                                                                         const SignKey& key);
// Puts the sign and its messages back under their keys (replacing what is there) under
// one write lock, then brings the sign's automatic messages up to date (inside an open
// sign-message batch: marks the messages outdated and the batch as owing a refresh) and
// announces `SignCreated`.
[[nodiscard]] lib_utils::Status restore_sign_with_msgs(const ModelHandle& model, const SignKey& key, const Sign& sign,
                                                       const std::vector<std::pair<SignMsgKey, SignMsgType>>& messages);

}  // namespace lib_model::commands::sign
