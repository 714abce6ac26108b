#pragma once
// The identity check of a face's messages: a manual order names messages by their order
// identities, so it means something only while every shown message of the face has an
// identity and no two share one.
//
// - `SignMsgKind`: the variant of a message (DirAuto 0, NavAuto 1, IdAuto 2, Manual 3).
// - `MessageOrderIdentityDiagnostic`: `IdentityCollision` {identity, the keys (two or
//   more, ascending) of the messages sharing it} or `IdentityUnavailable` {key, kind,
//   issue} for a message without identity.
// - `FaceMessageOrderIdentityValidation` {entries, diagnostics}: the identity and key of
//   every considered message that has one (colliding ones too), ascending by key; the
//   diagnostics: every `IdentityUnavailable` ascending by key, then every
//   `IdentityCollision` ascending by identity.
// `SignMsgMap::visible_message_order_identity_validation(face)` builds it over the
// face's shown messages, `message_order_identity_validation_where(face, predicate)`
// over those the predicate accepts (lib_model/sign_msg/sign_msg_map.hpp). Neither fails
// nor depends on the order in which the map holds the messages.
// Debug forms: "IdentityCollision { identity: …, sign_msg_keys: […] }",
// "IdentityUnavailable { sign_msg_key: …, kind: DirAuto, issue: MissingOrderProvenance }".

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/message_order_identity.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::sign_msg {

using message_sorting::MessageOrderIdentityEntry;

enum class SignMsgKind : std::uint8_t { DirAuto, NavAuto, IdAuto, Manual };

// The kind of the message's variant.
inline SignMsgKind sign_msg_kind(const SignMsgType& message) {
    return static_cast<SignMsgKind>(message.kind.index());
}

struct MessageOrderIdentityDiagnostic {
    // Several considered messages of the face share one identity.
    struct IdentityCollision {
        MessageOrderIdentity identity;
        std::vector<SignMsgKey> sign_msg_keys;  // two or more, ascending
        bool operator==(const IdentityCollision&) const = default;
    };
    // A considered message has no identity.
    struct IdentityUnavailable {
        SignMsgKey sign_msg_key;
        SignMsgKind kind = SignMsgKind::DirAuto;  // DirAuto or NavAuto
        MessageOrderIdentityIssue issue = MessageOrderIdentityIssue::MissingOrderProvenance;
        bool operator==(const IdentityUnavailable&) const = default;
    };
    using Kind = std::variant<IdentityCollision, IdentityUnavailable>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const MessageOrderIdentityDiagnostic&) const = default;
};

struct FaceMessageOrderIdentityValidation {
    std::vector<MessageOrderIdentityEntry> entries;
    std::vector<MessageOrderIdentityDiagnostic> diagnostics;

    bool operator==(const FaceMessageOrderIdentityValidation&) const = default;
};

// One considered message of a face as the check sees it: its key and kind, and its
// identity (nullptr when it has none, for `issue`).
struct MessageIdentityRef {
    SignMsgKey key;
    SignMsgKind kind = SignMsgKind::DirAuto;
    const MessageOrderIdentity* identity = nullptr;
    MessageOrderIdentityIssue issue = MessageOrderIdentityIssue::MissingOrderProvenance;
};

// The check over the considered messages of one face, given in ascending key order
// (the identities are copied into the entries).
FaceMessageOrderIdentityValidation message_order_identity_validation(std::span<const MessageIdentityRef> messages);
// Its diagnostics alone; `by_identity` receives the messages that have an identity,
// ordered by identity (keys ascending within one identity).
std::vector<MessageOrderIdentityDiagnostic> message_order_identity_diagnostics(
    std::span<const MessageIdentityRef> messages, std::vector<const MessageIdentityRef*>& by_identity);

std::string debug_text(SignMsgKind kind);
std::string debug_text(const MessageOrderIdentityDiagnostic& diagnostic);
std::string debug_text(const FaceMessageOrderIdentityValidation& validation);

}  // namespace lib_model::sign_msg
