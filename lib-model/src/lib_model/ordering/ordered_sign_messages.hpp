#pragma once
// The messages of one sign face in the order the face shows them: the records that
// `Model::ordered_sign_messages` returns (the rules are in ordered_sign_messages.cpp
// beside this header, the model's declarations in lib_model/model/model.hpp).
//
// - `OrderedSignMessage`: one message with its 1-based position and what the order
//   was decided by (content, distance, effective weight, direction, identity).
// - `OrderedSignMessages` {messages, diagnostics, manual_order_applied}.
// - `ReconciledFaceMessageOrder` {order, diagnostics, manual_order_applied}: the face's
//   manual order merged into an automatic order of its shown messages.
// Debug forms: the type name and the fields in declaration order.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/message_order_identity.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_model/sign_msg/order_identity_validation.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"

namespace lib_model::model::ordered_messages {

using message_sorting::MessageOrderIdentity;
using sign::sign_type::enums::Direction;
using sign_msg::MessageOrderIdentityDiagnostic;
using sign_msg::MessageOrderIdentityIssue;
using sign_msg::SignMsgKind;

struct OrderedSignMessage {
    SignMsgKey sign_msg_key;
    std::size_t position = 0;  // 1 for the first message
    SignMsgKind kind = SignMsgKind::DirAuto;
    // The message's text, or "Unknown target point" when it names nothing that resolves.
    std::string content;
    std::optional<float> distance;  // DirAuto and NavAuto only
    float effective_weight = 0.0f;
    bool selected = false;
    std::optional<Direction> direction;  // DirAuto, and Manual when it has one
    std::optional<MessageOrderIdentity> identity;
    std::optional<MessageOrderIdentityIssue> identity_issue;  // why `identity` is absent

    bool operator==(const OrderedSignMessage&) const = default;
};

struct OrderedSignMessages {
    std::vector<OrderedSignMessage> messages;
    // Identity problems among the face's shown messages; while there are any, the
    // face's manual order is not applied.
    std::vector<MessageOrderIdentityDiagnostic> diagnostics;
    // The face's manual order imposed at least one constraint.
    bool manual_order_applied = false;

    bool operator==(const OrderedSignMessages&) const = default;
};

struct ReconciledFaceMessageOrder {
    std::vector<SignMsgKey> order;  // the face's shown messages
    std::vector<MessageOrderIdentityDiagnostic> diagnostics;
    bool manual_order_applied = false;

    bool operator==(const ReconciledFaceMessageOrder&) const = default;
};

std::string debug_text(const OrderedSignMessage& message);
std::string debug_text(const OrderedSignMessages& messages);
std::string debug_text(const ReconciledFaceMessageOrder& order);

}  // namespace lib_model::model::ordered_messages
