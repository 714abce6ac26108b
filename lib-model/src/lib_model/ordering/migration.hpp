#pragma once
// Migration of manual message orders at the model (the records and the resolution rule:
// lib_model/message_sorting/message_order_migration.hpp; what capturing and installing
// yield: message_order_installation.hpp beside this header).
//
// Capture changes nothing; preparation stores the capture as the sign's pending seed and
// marks the sign unresolved ("Sign not found"). An installation of regenerated messages
// first asks for the automatic orders of the signs with migration work, then applies
// the pending and suspended seeds (generation does both: lib_model/generation/
// sign_message_generation.hpp). Nothing here locks, announces or logs.

#include <span>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/ordering/message_order_installation.hpp"
#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {

struct Model;

[[nodiscard]] lib_utils::Result<message_order_migration::SignMessageOrderMigrationCapture>
capture_sign_message_order_migration(const Model& model, const SignKey& sign);
[[nodiscard]] lib_utils::Result<message_order_migration::SignMessageOrderMigrationCapture>
prepare_sign_message_order_migration(Model& model, const SignKey& sign);
// The sign is unresolved or a face of it holds a suspended seed: an installation of its
// regenerated messages has migration work to do.
[[nodiscard]] bool sign_has_message_order_migration_work(const Model& model, const SignKey& sign);
// The automatic orders of every face of each of `installed_signs` that has migration
// work, over the new map: signs ascending by key, faces in face order. Signs without
// work (or missing) are left out; the first ordering error is returned.
[[nodiscard]] lib_utils::Result<std::vector<message_order_migration::SignFaceAutomaticMessageOrder>>
automatic_message_orders_for_installation(const Model& model, const sign_msg::SignMsgMap& messages,
                                          std::span<const SignKey> installed_signs);
// Applies pending and suspended seeds to the listed faces (all faces of each listed sign)
// over the new map and returns the summary; on any error nothing changed
// ("Message-order installation contains a duplicate sign face", "Sign not found",
// "Message-order installation must include every current face of each sign", and the
// validation and snapshot errors). On several `threads` the faces' orders are validated
// on the threads first; the checks then meet them in the same order, so the result and
// the first error are the one-thread ones.
[[nodiscard]] lib_utils::Result<message_order_migration::MessageOrderMigrationInstallationSummary>
process_message_order_migration_installation_from_map(
    Model& model, const sign_msg::SignMsgMap& messages,
    std::span<const message_order_migration::SignFaceAutomaticMessageOrder> automatic_orders,
    std::size_t threads = 1);

}  // namespace lib_model::model
