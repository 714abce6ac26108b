#pragma once
// The sign type update of the model commands (`SignTypeUpdated`, `SignTypeUpdatedRestore`).
//
// An update replaces a type's code, texts, mounting, properties, faces, fingerpost
// configuration, navigation sub-category (Navigation types only) and colour; the
// category and face configuration stay as the type was created. Three cases:
// - only the colour changed: the definition is replaced and no sign is touched;
// - only the code changed: the id codes of the type's signs are made again and announced,
//   their manual orders stay and no message is refreshed;
// - anything else: each sign of the type keeps its manual orders as a migration seed for
//   its next regeneration, its faces lose their orders (or are made again when the
//   number of faces changed: the messages of faces a sign no longer has go, and the
//   inverse puts them back), and its messages are refreshed.
// Before a change that is not colour-only the order state of every sign of the type is
// captured; undo and redo install the captured state exactly instead of migrating again,
// and the type's definition as it was captured (no merge, no normalisation, no code
// check), so a stored definition the editor would normalise comes back unchanged.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "lib_model/commands/model.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/message_order_snapshot.hpp"
#include "lib_model/sign/sign_type.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"

namespace lib_model::commands::sign_type {

using message_sorting::SignMessageOrderSnapshot;
using ::lib_model::sign::sign_type::SignType;

struct SignTypeUpdateApplication {
    // The signs whose messages must be refreshed (empty for a colour-only or code-only update).
    std::vector<SignKey> signs;
    // The order state of every sign of the type before the change, in key order.
    std::vector<SignMessageOrderSnapshot> message_orders_before;
    // How many signs had a manual order that could not take part in the migration seed.
    std::size_t excluded_migration_count = 0;
    // The type's whole definition before and after the change.
    SignType definition_before;
    SignType definition_after;
    // The messages of the faces the signs lost, in key order (the inverse puts them back).
    std::vector<std::pair<SignMsgKey, sign_msg::SignMsgType>> removed_messages;
};

// Whether the regenerated messages of the type's signs keep their marked state: the two
// definitions agree in category, face configuration, navigation sub-category, faces and
// fingerpost configuration.
[[nodiscard]] bool preserves_marked_state_on_signtype_update(const SignType& previous, const SignType& next);

// Installs `definition` under `key` under one write lock (see the banner; an edit merges
// it into the current definition, a restore installs it as it is); `restored`
// (undo and redo) must hold one snapshot per sign of the type with one face entry per
// face of the new definition ("Sign-type message order state changed before command
// execution"), and is installed in place of the migration. The messages of faces a
// sign loses go (the application lists them); `restored_messages` (undo and redo) are
// put back once the signs have their new faces. Announces `ModelSignTypeUpdated`.
// "SignType not found", the code check's errors, and those of the snapshots, the
// migration and the id codes (what was done before stays).
[[nodiscard]] lib_utils::Result<SignTypeUpdateApplication> apply_model_signtype_update_with_message_order(
    const ModelHandle& model, const SignTypeKey& key, const SignType& definition,
    const std::optional<std::vector<SignMessageOrderSnapshot>>& restored,
    std::span<const std::pair<SignMsgKey, sign_msg::SignMsgType>> restored_messages = {});

// `execute` of the two variants: the refresh of the application's signs (keeping their
// marked state when `preserves_marked_state_on_signtype_update`), described with the
// type's short name after the change; the inverse is a `SignTypeUpdatedRestore` with the
// captured definition and order state. Only an edit announces the order migration and warns about
// orders left out of it.
[[nodiscard]] ExecuteResult execute_signtype_update(const model::ModelCmd::SignTypeUpdated& command,
                                                    const ModelHandle& model, const UserSettings& user_settings);
[[nodiscard]] ExecuteResult execute_signtype_update_restore(const model::ModelCmd::SignTypeUpdatedRestore& command,
                                                            const ModelHandle& model,
                                                            const UserSettings& user_settings);

}  // namespace lib_model::commands::sign_type
