#pragma once
// Carrying a sign's message orders over to its copy in a level copy: the sign's
// pending seed, and per face the manual order and the suspended seed, with every
// identity translated through the copy's point and manual-message maps.
//
// Translation of one identity: a covered or target point gives its copy; a point the
// model no longer holds drops the identity; a live point without a copy fails with
// "Can't clone message ordering: live target point {} has no clone mapping". A manual
// identity names a message of the face it is translated for (of the sign, for a
// sign's pending seed): missing or elsewhere it is dropped; a manual message gives the
// key of its copy ("Can't clone message ordering: live manual message {} has no clone
// mapping"); an automatic one fails ("Can't clone message ordering: live manual
// identity {} does not reference a manual message"). A manual order keeps only manual
// identities and those of the face's live automatic messages; an order left empty is
// no order; seed sequences shorter than two identities are dropped.
//
// The level copy's entry to the ordering rules: the state comes from
// `Model::level_copy_message_order_snapshot` (model/level_copy_order_remap.cpp).

#include <optional>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/message_order_migration.hpp"
#include "lib_model/message_sorting/message_order_identity.hpp"
#include "lib_model/model/level_copy_types.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {

struct Model;

// The order state of one face of the copy, for the face with the same index.
struct LevelCopyFaceOrderState {
    std::uint8_t face_idx = 0;
    std::optional<std::vector<message_sorting::MessageOrderIdentity>> manual_message_order;
    message_order_migration::FaceMessageOrderMigrationState migration;
};

struct LevelCopySignOrderState {
    message_order_migration::SignMessageOrderMigrationState migration;
    std::vector<LevelCopyFaceOrderState> faces;  // the source's faces, in order
};

// The order state the copy of `source_sign` takes; "Source sign {} disappeared during
// level copy" when the model lacks it, or the first translation error.
[[nodiscard]] lib_utils::Result<LevelCopySignOrderState> level_copy_sign_order_state(
    const Model& model, const SignKey& source_sign, const LevelCopyPointIdMap& point_id_map,
    const LevelCopyMessageKeyMap& message_key_map);

}  // namespace lib_model::model
