#pragma once
// Message order snapshots: the manual-order state of a sign (its migration state and,
// per face, the manual order and the face's migration state) copied out of the model.
// Commands keep a `before` and an `after` snapshot as their undo data; the model applies
// a pair only while it still matches the `before` side
// (lib_model/model/message_order_snapshots.cpp). Snapshots are never stored.
//
// - `SignFaceMessageOrderSnapshot` {sign_face, manual_message_order, migration}
// - `SignMessageOrderSnapshot` {sign, migration, faces (in the sign's face order)}
// - `cleared()`: every manual order and seed gone; the sign's `regeneration_unresolved`
//   and each face's terminal diagnostic stay.
// - `without_identity(...)`: one identity removed from a face's manual order (an order
//   left with fewer than two entries becomes none) and seed, and from the sign's pending
//   seed.
// Debug forms: the type name and the fields in declaration order.

#include <optional>
#include <string>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/message_order_migration.hpp"
#include "lib_model/message_sorting/message_order_identity.hpp"
#include "lib_model/sign/sign_face_ref.hpp"

namespace lib_model::message_sorting {

using message_order_migration::FaceMessageOrderMigrationState;
using message_order_migration::SignMessageOrderMigrationState;

struct SignFaceMessageOrderSnapshot {
    SignFaceRef sign_face;
    // Absent: the face follows the automatic order.
    std::optional<std::vector<MessageOrderIdentity>> manual_message_order;
    FaceMessageOrderMigrationState migration;

    SignFaceMessageOrderSnapshot without_identity(const MessageOrderIdentity& identity) const;
    FaceMessageOrderMigrationState owned_migration() const { return migration; }

    bool operator==(const SignFaceMessageOrderSnapshot&) const = default;
};

struct SignMessageOrderSnapshot {
    SignKey sign;
    SignMessageOrderMigrationState migration;
    std::vector<SignFaceMessageOrderSnapshot> faces;

    SignMessageOrderSnapshot cleared() const;
    // `identity` removed from the face `sign_face` and from the pending seed.
    SignMessageOrderSnapshot without_identity(const SignFaceRef& sign_face, const MessageOrderIdentity& identity) const;

    bool operator==(const SignMessageOrderSnapshot&) const = default;
};

std::string debug_text(const SignFaceMessageOrderSnapshot& snapshot);
std::string debug_text(const SignMessageOrderSnapshot& snapshot);

}  // namespace lib_model::message_sorting
