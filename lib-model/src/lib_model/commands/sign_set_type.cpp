/*
 * Gives a sign another type, or puts back an earlier one, and builds the command that reverses the
 * step. Both execute functions go through `apply_sign_set_type`, which records the sign's state,
 * lets `plan_type_change` check the request and work out the new id, writes under the same write
 * lock, and asks for the message update after releasing it. The recorded state goes to
 * `inverse_of`, which moves it into a `SignSetTypeRestore`. Running that command takes the same
 * path with restore input, so its own inverse is a restore as well.
 */
#include "lib_model/commands/sign_set_type.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/sign_message_removal.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/message_sorting/message_order_migration.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/ordering/migration.hpp"

namespace lib_model::commands::sign {

using messenger::Msg;
using lib_model::sign::sign_type::SignType;
namespace enums = lib_model::sign::sign_type::enums;

namespace {

// Everything the change checks before it writes, under the write lock.
struct PlannedTypeChange {
    SignId id;
    std::string id_code;
    // Kept as a number so that the write step need not look the type up again.
    std::size_t face_count = 0;
};

lib_utils::Result<PlannedTypeChange> plan_type_change(lib_model::model::Model& project, const Sign& sign,
                                                      const SignTypeKey& new_type,
                                                      const std::optional<SignSetTypeRestoreInput>& restore) {
    const SignType* type = project.sign_types.get(new_type);
    if (type == nullptr) return lib_utils::fail("SignType not found");
    // The sign's faces are rebuilt to the type's count, so such a type would leave the sign
    // without a face.
    if (type->faces.empty()) return lib_utils::fail("SignType has no faces");
    if (type->category != sign.id.category) {
        return lib_utils::fail("Can't change sign type between categories: {} -> {}",
                               enums::debug_text(sign.id.category),
                               enums::debug_text(type->category));
    }
    const std::size_t face_count = type->faces.size();
    if (restore) {
        const auto& faces = restore->message_order.faces;
        // The snapshot must have one entry for each face of the type, in index order: for a type
        // with two faces, entry 0 must name face 0 and entry 1 face 1. The caller has already
        // checked that the snapshot belongs to this sign.
        bool matches = faces.size() == face_count;
        for (std::size_t i = 0; matches && i < faces.size(); ++i) {
            matches = faces[i].sign_face == SignFaceRef{restore->message_order.sign, static_cast<std::uint8_t>(i)};
        }
        if (!matches) return lib_utils::fail("Restored message order does not match the new sign type");
    }
    if (!restore) {
        // The sign stands on its decision point's level; a lost point leaves the id's level.
        LevelKey level = sign.id.lk;
        if (auto point = project.pathpoint_by_id(sign.decision_point)) level = (*point)->level_key;
        auto made = project.sign_make_id(new_type, level);
        if (!made) return std::unexpected(std::move(made.error()));
        return PlannedTypeChange{std::move(made->first), std::move(made->second), face_count};
    }
    // The id the sign had, with its own level, whatever moved since: a restore gives back
    // what was captured.
    const SignId& id = restore->id;
    // The restore input carries an id and the command names a type separately; this keeps the two
    // in step, so the sign cannot end up with an id of one type and the faces of another.
    if (id.stk != new_type || id.category != sign.id.category) {
        return lib_utils::fail("Restored Sign ID does not match the target type");
    }
    if (restore->id_code) return PlannedTypeChange{id, *restore->id_code, face_count};
    auto code = project.sign_id_code(id);
    if (!code) return std::unexpected(std::move(code.error()));
    return PlannedTypeChange{id, std::move(*code), face_count};
}

// An error becomes an empty value, because the code only serves a description and the change
// itself is already made. Takes its own read lock, so no write lock may be held by the caller.
std::optional<std::string> current_display_code(const ModelHandle& model, const SignKey& key) {
    auto code = model.read()->sign_display_code(key);
    if (!code) return std::nullopt;
    return *code;
}

ExecuteResult inverse_of(const SignKey& key, const SignTypeKey& applied, SignSetTypeApplication&& application,
                         const ModelHandle& model) {
    // Copied first, because `id_before` is moved into the command below. After a change from type
    // A to type B, `applied` is B and `back` is A.
    const SignTypeKey back = application.id_before.stk;
    SignCmd inverse{SignCmd::SignSetTypeRestore{key, applied, back, std::move(application.id_before),
                                                std::move(application.message_order_before),
                                                std::move(application.removed_messages),
                                                std::move(application.id_code_before)}};
    return Executed{boxed(std::move(inverse)), sign_description("history-set-named-sign-type", current_display_code(model, key))};
}

}  // namespace

lib_utils::Result<SignSetTypeApplication> apply_sign_set_type(const ModelHandle& model,
                                                              const UserSettings& user_settings, const SignKey& key,
                                                              const SignTypeKey& new_type,
                                                              const std::optional<SignSetTypeRestoreInput>& restore) {
    SignSetTypeApplication application;
    {
        const auto project = model.write();
        const Sign* sign = project->signs.get(key);
        if (sign == nullptr) return lib_utils::fail("Sign not found");
        // Taken before the faces are cleared below, since the fresh faces do not have the old
        // orders and the inverse needs them.
        auto before = project->message_order_snapshot_for_sign(key);
        if (!before) return std::unexpected(std::move(before.error()));
        application.message_order_before = std::move(*before);
        application.id_before = sign->id;
        application.id_code_before = sign->id_code;
        // Stands before the test for an unchanged type, so a snapshot of another sign is refused
        // even when the type would stay the same.
        if (restore && restore->message_order.sign != key) {
            return lib_utils::fail("Restored message order belongs to another sign");
        }
        // The result holds the state before and no removed messages. The execute functions still
        // build an inverse from it, one that names the same type twice.
        if (sign->id.stk == new_type) return application;

        // Planned before the first write, so a refusal here leaves the sign with its old id and
        // faces.
        auto planned = plan_type_change(*project, *sign, new_type, restore);
        if (!planned) return std::unexpected(std::move(planned.error()));
        if (!restore) {
            // Has to run while the sign still has its old faces, whose manual orders it captures.
            // A restore skips it because its snapshot brings the orders and migration states
            // along.
            auto capture = prepare_sign_message_order_migration(*project, key);
            if (!capture) return std::unexpected(std::move(capture.error()));
            application.excluded_migration_count = capture->excluded_manual_order ? 1 : 0;
        }

        if (!project->signs.set_id(key, planned->id, std::move(planned->id_code))) {
            return lib_utils::fail("Sign not found");
        }
        // Fetched anew for writing; `set_id` has just succeeded for this key, so the sign is
        // there.
        Sign* changed = project->signs.get_mut(key);
        changed->faces.clear();
        // Each face gets its position as its index, so three faces are numbered 0, 1 and 2. The
        // snapshot check in `plan_type_change` counts the same way.
        for (std::size_t i = 0; i < planned->face_count; ++i) {
            changed->faces.push_back(lib_model::sign::SignFace::create(static_cast<std::uint8_t>(i)));
        }
        // Messages of faces the new type lacks go; the inverse carries them back.
        application.removed_messages = lib_model::model::signmsg_remove_for_missing_faces(*project, key);

        if (restore) {
            // These inserts follow the removal for missing faces, which has to see the rebuilt
            // faces. The orders are applied last, when the map holds the returned messages again.
            for (const auto& [message_key, message] : restore->messages) {
                (void)project->sign_messages.insert(message_key, message);
            }
            if (auto restored = project->restore_message_order_snapshot_for_sign(restore->message_order); !restored) {
                return std::unexpected(std::move(restored.error()));
            }
        }
        project->messenger.announce(Msg{Msg::SignUpdated{key}});
    }
    // The write lock has ended by here; both calls are given the model handle, not the locked
    // project.
    if (restore) {
        sign_msgs_update_or_mark_dirty_with_announcement(model, user_settings, key, false);
    } else {
        sign_msgs_update_or_mark_dirty(model, user_settings, key);
    }
    return application;
}

ExecuteResult execute_sign_set_type(const SignCmd::SignSetType& command, const ModelHandle& model,
                                    const UserSettings& user_settings) {
    auto application = apply_sign_set_type(model, user_settings, command.sign, command.after, std::nullopt);
    if (!application) return std::unexpected(std::move(application.error()));
    // Reached only when the change succeeded, and read before `application` is moved into the
    // inverse.
    message_order_migration::warn_excluded_message_order_migration(application->excluded_migration_count);
    return inverse_of(command.sign, command.after, std::move(*application), model);
}

ExecuteResult execute_sign_set_type_restore(const SignCmd::SignSetTypeRestore& command, const ModelHandle& model,
                                            const UserSettings& user_settings) {
    // The command is const, so the input gets copies and the command keeps its data. An absent
    // code stays empty, and `plan_type_change` then makes one from the restored id.
    std::optional<std::string> id_code;
    if (command.restored_id_code) id_code = **command.restored_id_code;
    const SignSetTypeRestoreInput input{command.restored_id, std::move(id_code), command.restored_message_order,
                                        command.restored_messages};
    // No warning follows as in `execute_sign_set_type`: with restore input no migration is
    // captured, so the excluded count stays 0.
    auto application = apply_sign_set_type(model, user_settings, command.sign_key, command.new_sign_type, input);
    if (!application) return std::unexpected(std::move(application.error()));
    // The type just applied becomes the one the next inverse leaves, so repeated undo and redo
    // between types A and B swap the two each time.
    return inverse_of(command.sign_key, command.new_sign_type, std::move(*application), model);
}

}  // namespace lib_model::commands::sign
