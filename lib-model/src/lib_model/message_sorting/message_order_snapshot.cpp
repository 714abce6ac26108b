/*
 * Builds reduced copies of message order snapshots and prints them; the snapshot a method is
 * called on is never changed. Removing an identity from a sign snapshot filters the sign's
 * migration state and hands the matching face to its own removal, which filters that face's manual
 * order and migration state. Faces keep their number and order in each copy.
 */
#include "lib_model/message_sorting/message_order_snapshot.hpp"

#include <fmt/format.h>

#include "lib_model/debug_text.hpp"

namespace lib_model::message_sorting {

SignFaceMessageOrderSnapshot SignFaceMessageOrderSnapshot::without_identity(const MessageOrderIdentity& identity) const {
    // The copy starts without a manual order and receives one below only if at least two entries
    // remain; [a, b] without a therefore falls back to the automatic order.
    SignFaceMessageOrderSnapshot result{sign_face, std::nullopt, migration.without_identity(identity)};
    if (manual_message_order) {
        std::vector<MessageOrderIdentity> kept;
        kept.reserve(manual_message_order->size());
        for (const MessageOrderIdentity& entry : *manual_message_order) {
            if (!(entry == identity)) kept.push_back(entry);
        }
        if (kept.size() >= 2) result.manual_message_order = std::move(kept);
    }
    return result;
}

SignMessageOrderSnapshot SignMessageOrderSnapshot::cleared() const {
    SignMessageOrderSnapshot result{sign, {migration.regeneration_unresolved, std::nullopt}, {}};
    result.faces.reserve(faces.size());
    for (const SignFaceMessageOrderSnapshot& face : faces) {
        // The diagnostic is carried over although the seed and the manual order are dropped.
        result.faces.push_back({face.sign_face, std::nullopt, {std::nullopt, face.migration.terminal_diagnostic}});
    }
    return result;
}

SignMessageOrderSnapshot SignMessageOrderSnapshot::without_identity(const SignFaceRef& sign_face,
                                                                    const MessageOrderIdentity& identity) const {
    // The pending seed belongs to the whole sign, so it loses the identity even when no face
    // matches `sign_face`.
    SignMessageOrderSnapshot result{sign, migration.without_identity(identity), {}};
    result.faces.reserve(faces.size());
    for (const SignFaceMessageOrderSnapshot& face : faces) {
        result.faces.push_back(face.sign_face == sign_face ? face.without_identity(identity) : face);
    }
    return result;
}

std::string debug_text(const SignFaceMessageOrderSnapshot& snapshot) {
    using lib_model::debug::debug_text;
    using message_order_migration::debug_text;
    return fmt::format("SignFaceMessageOrderSnapshot {{ sign_face: {}, manual_message_order: {}, migration: {} }}",
                       debug_text(snapshot.sign_face), debug_text(snapshot.manual_message_order),
                       debug_text(snapshot.migration));
}

std::string debug_text(const SignMessageOrderSnapshot& snapshot) {
    using lib_model::debug::debug_text;
    using message_order_migration::debug_text;
    return fmt::format("SignMessageOrderSnapshot {{ sign: {}, migration: {}, faces: {} }}", debug_text(snapshot.sign),
                       debug_text(snapshot.migration), debug_text(snapshot.faces));
}

}  // namespace lib_model::message_sorting
