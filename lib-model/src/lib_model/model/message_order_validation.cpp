// Checks of manual and automatic message orders against a face's shown messages, and
// whether a face may be reordered by hand.

#include <unordered_set>

#include "lib_model/model/model.hpp"

namespace lib_model::model {

using lib_utils::fail;
using lib_utils::Result;
using lib_utils::Status;
using message_sorting::MessageOrderIdentity;
using sign_msg::FaceMessageOrderIdentityValidation;
using sign_msg::SignMsgMap;

namespace {

// The sign is looked up before its face, so a missing sign and a missing face both give false.
bool face_exists(const Model& model, const SignFaceRef& face) {
    const sign::Sign* sign = model.signs.get(face.sign);
    return sign != nullptr && sign->face(face.face_idx) != nullptr;
}

}  // namespace

FaceMessageOrderIdentityValidation Model::signface_visible_message_order_identity_validation(
    const SignFaceRef& face) const {
    return sign_messages.visible_message_order_identity_validation(face);
}

// Checks a manual order against the messages the face shows now and changes nothing. The sign, its
// unresolved flag, the face and the identity diagnostics are tested first, so the comparison below
// works on distinct identities. An empty order passes only when the validation has no entries
// either.
Status Model::validate_signface_message_order_permutation(const SignFaceRef& face,
                                                          std::span<const MessageOrderIdentity> order) const {
    const sign::Sign* sign = signs.get(face.sign);
    if (sign == nullptr) return fail("Sign not found");
    if (sign->message_order_migration.regeneration_unresolved) return fail("Sign message regeneration is unresolved");
    if (sign->face(face.face_idx) == nullptr) return fail("Sign face not found");
    const FaceMessageOrderIdentityValidation validation = sign_messages.visible_message_order_identity_validation(face);
    if (!validation.diagnostics.empty()) return fail("Sign face message identities are incomplete or non-unique");
    // The set drops repeats, so a smaller size than the list's reveals one: A, B, A gives 2
    // against 3.
    const std::unordered_set<MessageOrderIdentity> wanted(order.begin(), order.end());
    if (wanted.size() != order.size()) return fail("Manual message order contains duplicate identities");
    // Without diagnostics the entries' identities are distinct.
    bool same = order.size() == validation.entries.size();
    // Equal sizes and no repeats on either side mean that finding each entry in the order is
    // enough. For entries A, B, C the order C, A, B passes, while A, B, D stops at C.
    for (std::size_t i = 0; same && i < validation.entries.size(); ++i) {
        same = wanted.contains(validation.entries[i].identity);
    }
    if (!same) return fail("Manual message order must be a complete permutation of visible sign-face messages");
    return {};
}

// The messages come from the map passed in, while the face must exist in this model. Diagnostics
// found in the identities do not fail the call: they go back to the caller inside the validation.
Result<FaceMessageOrderIdentityValidation> Model::validate_signface_automatic_message_order_from_map(
    const SignMsgMap& messages, const SignFaceRef& face, std::span<const SignMsgKey> order) const {
    if (!face_exists(*this, face)) return fail("Sign face not found");
    std::unordered_set<SignMsgKey> shown;
    for (const SignMsgMap::Entry& entry : messages.entries_for_face(face)) {
        // Unmarked messages do not count as shown, so an order that names one is refused.
        if (entry.message->marked()) shown.insert(entry.key);
    }
    if (order.size() != shown.size()) return fail("Automatic message order must include every visible sign-face message");
    std::unordered_set<SignMsgKey> met;
    // With the sizes already equal, distinct keys that are all shown must cover the whole face.
    // For k1 and k2 shown, the order k1, k1 passes the size check and fails here on the second
    // insert.
    for (const SignMsgKey& key : order) {
        if (!met.insert(key).second) return fail("Automatic message order contains a duplicate key");
        if (!shown.contains(key)) return fail("Automatic message order contains a key outside the visible sign face");
    }
    return messages.visible_message_order_identity_validation(face);
}

// Applies the same conditions on the sign, the face and its identities as
// validate_signface_message_order_permutation, but answers false instead of giving an error.
bool Model::can_reorder_signface_messages(const SignFaceRef& face) const {
    const sign::Sign* sign = signs.get(face.sign);
    if (sign == nullptr || sign->message_order_migration.regeneration_unresolved) return false;
    if (sign->face(face.face_idx) == nullptr) return false;
    const FaceMessageOrderIdentityValidation validation = sign_messages.visible_message_order_identity_validation(face);
    if (!validation.diagnostics.empty()) return false;
    std::size_t shown = 0;
    for (const SignMsgMap::Entry& entry : sign_messages.entries_for_face(face)) shown += entry.message->marked() ? 1 : 0;
    // With fewer than two shown messages there is no other order to choose.
    return shown >= 2;
}

}  // namespace lib_model::model
