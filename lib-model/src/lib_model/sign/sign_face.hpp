#pragma once
// `SignFace`: the record a sign keeps for one face of its sign type: which face it is,
// the message order the user fixed by hand, and the face's share of the state that
// carries that order across regeneration.
//
// Stored form: {"face_idx": 0..255, "manual_message_order": null or [identity, ...],
// "message_order_migration": face state}, every member always written. Reading:
// "face_idx" required ("missing field `face_idx`"; 256: "invalid value: integer
// `256`, expected u8"); "manual_message_order" missing or null is no manual order,
// [] an empty one; "message_order_migration" missing is the default state; unknown
// members skipped; anything but an object or array: "invalid type: ..., expected
// struct SignFace". The array form holds one to three values (trailing ones take the
// defaults; [] is "invalid length 0, expected struct SignFace with 3 elements").
// Debug form (`debug_text`): "SignFace { face_idx: 0, manual_message_order: None, ... }".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib_model/message_sorting/message_order_migration.hpp"
#include "lib_model/message_sorting/message_order_identity.hpp"

namespace lib_model::sign {

using message_order_migration::FaceMessageOrderMigrationState;
using message_sorting::MessageOrderIdentity;

struct SignFace {
    // Position of this face in the face list of the sign's type (0 is the first).
    std::uint8_t face_idx = 0;
    // Absent: the face follows the automatic order.
    std::optional<std::vector<MessageOrderIdentity>> manual_message_order;
    FaceMessageOrderMigrationState message_order_migration;

    // A new face record: no manual order, the default migration state.
    static SignFace create(std::uint8_t face_idx) { return SignFace{face_idx, std::nullopt, {}}; }

    // Replaces the manual order outright (none: back to the automatic order). Nothing
    // is checked; the migration state stays as it is.
    void set_manual_message_order(std::optional<std::vector<MessageOrderIdentity>> order) {
        manual_message_order = std::move(order);
    }

    bool operator==(const SignFace&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignFace& out);
void to_json(lib_utils::json::Writer& w, const SignFace& face);
std::string debug_text(const SignFace& face);

}  // namespace lib_model::sign
