#pragma once
// The messages of one sign face in the order the face shows them: `ordered_sign_messages`
// and the records it returns (the rules are in ordered_sign_messages.cpp beside this
// header).
//
// - `OrderedSignMessage`: one message with its 1-based position and what the order
//   was decided by (content, distance, effective weight, direction, identity).
// - `OrderedSignMessages` {messages, diagnostics, manual_order_applied}.
// - `ShownSignMessage` {sign_msg_key, content, direction}: a shown message handed out
//   without copies by `SignFaceOrdering::order_shown` (a view, with no debug form).
// - `ReconciledFaceMessageOrder` {order, diagnostics, manual_order_applied}: the face's
//   manual order merged into an automatic order of its shown messages.
// Debug forms: the type name and the fields in declaration order.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/message_order_identity.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_model/sign_msg/order_identity_validation.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"
#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "lib_utils/error.hpp"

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

// A shown message of a face as `SignFaceOrdering::order_shown` hands it out: its key,
// text and direction as its `OrderedSignMessage` holds them, the text a view.
struct ShownSignMessage {
    SignMsgKey sign_msg_key;
    std::string_view content;
    std::optional<Direction> direction;

    bool operator==(const ShownSignMessage&) const = default;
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

namespace lib_model::model {

struct Model;

// A face is found by `Sign::face` (the record at position `face_idx`); a sign key
// without a sign, or an index beyond the sign's faces, is "Sign face not found". Nothing
// here locks, announces or logs.

// The face's messages in display order over `sign_messages` (the model's own for
// `ordered_sign_messages`): the shown messages by the project's sort rules, direction
// presentation and locale collation, with the face's manual order merged in; with
// `visible_only` false the hidden messages follow in automatic order.
[[nodiscard]] lib_utils::Result<ordered_messages::OrderedSignMessages> ordered_sign_messages(const Model& model,
                                                                                           const SignFaceRef& face,
                                                                                           bool visible_only);
[[nodiscard]] lib_utils::Result<ordered_messages::OrderedSignMessages> ordered_sign_messages_from_map(
    const Model& model, const sign_msg::SignMsgMap& sign_messages, const SignFaceRef& face, bool visible_only);
// `ordered_sign_messages` of each of `faces`, in their order, with the destination
// weights of all their messages looked up in one pass over the dictionary's membership
// rows (so a whole sign's faces cost one pass, not one per face). Each face's result is
// exactly what `ordered_sign_messages` gives for it alone.
[[nodiscard]] std::vector<lib_utils::Result<ordered_messages::OrderedSignMessages>> ordered_sign_messages_for_faces(
    const Model& model, std::span<const SignFaceRef> faces, bool visible_only);
// Orders the faces of one model batch after batch (a view's rows over many faces): the
// texts and destination weights looked up for one batch are kept for the next, so each
// is worked out once however the faces are split. The model must stay unchanged while
// this is in use (hold its lock for the whole time). Each face's result is exactly what
// `ordered_sign_messages` gives for it alone.
class SignFaceOrdering {
public:
    explicit SignFaceOrdering(const Model& model);
    ~SignFaceOrdering();
    SignFaceOrdering(const SignFaceOrdering&) = delete;
    SignFaceOrdering& operator=(const SignFaceOrdering&) = delete;

    // `ordered_sign_messages` of each of `faces`, in their order.
    [[nodiscard]] std::vector<lib_utils::Result<ordered_messages::OrderedSignMessages>> order(
        std::span<const SignFaceRef> faces, bool visible_only);

    // The same order of the shown messages alone, handed out face by face without copies:
    // `receive(i, messages)` for `faces[i]`, in their order, the messages what
    // `order(faces, true)` gives for it (or its error). The messages stay valid until
    // `receive` returns, their texts while this ordering lives.
    using ShownMessagesReceiver = std::function<void(
        std::size_t, const lib_utils::Result<std::span<const ordered_messages::ShownSignMessage>>&)>;
    void order_shown(std::span<const SignFaceRef> faces, const ShownMessagesReceiver& receive);

private:
    struct State;
    std::unique_ptr<State> state_;
};
// Merges the face's manual order into `automatic_order` (the keys of the face's shown
// messages): each message keeps its automatic place unless a predecessor in the manual
// order is not yet placed. Not applied while the face's identities have diagnostics.
// Errors of `Model::validate_signface_automatic_message_order_from_map`.
[[nodiscard]] lib_utils::Result<ordered_messages::ReconciledFaceMessageOrder>
reconcile_signface_message_order_from_map(const Model& model, const sign_msg::SignMsgMap& sign_messages,
                                          const SignFaceRef& face, std::span<const SignMsgKey> automatic_order);

}  // namespace lib_model::model
