#pragma once
// The sign type change of the sign commands (`SignSetType`, `SignSetTypeRestore`).
//
// A change gives the sign a new id of the new type on its decision point's level and as
// many fresh faces as the type has; messages of faces beyond them are deleted. Without
// restore input the sign's manual orders become its migration seed, which the next
// regeneration carries over to the new faces. With restore input (undo and redo) the
// sign gets the given id back (with the level it names, also when the sign's decision
// point has moved to another level since), its faces the given orders and migration
// states, and the
// deleted messages come back under their keys: a change followed by its inverse leaves
// the sign, its orders and its messages as they were.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "lib_model/commands/sign.hpp"

namespace lib_model::commands::sign {

// What a restore puts back.
struct SignSetTypeRestoreInput {
    SignId id;
    std::optional<std::string> id_code;  // absent: made from `id`
    SignMessageOrderSnapshot message_order;
    std::vector<std::pair<SignMsgKey, SignMsgType>> messages;
};

// What the change replaced: the inverse carries it.
struct SignSetTypeApplication {
    SignMessageOrderSnapshot message_order_before;
    SignId id_before;
    std::string id_code_before;
    // The messages of faces the new type lacks, deleted by the change, in key order.
    std::vector<std::pair<SignMsgKey, SignMsgType>> removed_messages;
    // 1 when a face's manual order could not take part in the migration seed, else 0.
    std::size_t excluded_migration_count = 0;
};

// Changes the sign's type under one write lock, announces `SignUpdated` while holding
// it, then asks for the sign's messages to be brought up to date (announcing the order
// migration only without restore input). The same type changes nothing and asks for
// nothing. Errors, each before anything changed: "Sign not found", "Restored message
// order belongs to another sign", "SignType not found", "SignType has no faces", "Can't
// change sign type between categories: {:?} -> {:?}", "Restored message order does not
// match the new sign type", "Restored Sign ID does not match the target type",
// and those of making the id and preparing the migration.
[[nodiscard]] lib_utils::Result<SignSetTypeApplication> apply_sign_set_type(
    const ModelHandle& model, const UserSettings& user_settings, const SignKey& key, const SignTypeKey& new_type,
    const std::optional<SignSetTypeRestoreInput>& restore);

// `execute` of the two variants: the inverse is a `SignSetTypeRestore` back to the type
// before, described with the sign's code after the change.
[[nodiscard]] ExecuteResult execute_sign_set_type(const SignCmd::SignSetType& command, const ModelHandle& model,
                                                  const UserSettings& user_settings);
[[nodiscard]] ExecuteResult execute_sign_set_type_restore(const SignCmd::SignSetTypeRestore& command,
                                                          const ModelHandle& model, const UserSettings& user_settings);

}  // namespace lib_model::commands::sign
