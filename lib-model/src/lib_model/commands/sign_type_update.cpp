/*
 * Replaces a sign type's definition and carries the change through to the signs built on it. An
 * edit and an undo or redo share one path: execute_update calls the apply function, refreshes the
 * signs it reports and builds the inverse from what was captured. Whether `restored` holds a value
 * tells the two apart. The apply function gathers signs and order snapshots first, then replaces
 * the definition, then fits the faces, and installs restored messages and orders last, because
 * refitting the faces discards their orders.
 */
#include "lib_model/commands/sign_type_update.hpp"

#include <algorithm>
#include <iterator>
#include <set>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/sign_message_removal.hpp"
#include "lib_model/commands/sign_type.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/message_sorting/message_order_migration.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/ordering/migration.hpp"

namespace lib_model::commands::sign_type {

using messenger::Msg;
using ::lib_model::sign::sign_type::SignCategory;

namespace {

constexpr std::string_view kRestoredStateChanged = "Sign-type message order state changed before command execution";

// The restored snapshots fit the signs of the type: one per sign, each with one entry
// per face of the new definition, naming that sign and face in order.
bool restored_fits(const std::vector<SignMessageOrderSnapshot>& restored, const std::vector<SignKey>& signs,
                   std::size_t face_count) {
    // With two signs and a face count of 2, this needs two snapshots, each with entries for faces
    // 0 and 1. A repeated sign fails at the insert, a missing or foreign one at the final set
    // comparison. A type without signs fits only an empty vector.
    std::set<SignKey> named;
    for (const SignMessageOrderSnapshot& snapshot : restored) {
        if (!named.insert(snapshot.sign).second || snapshot.faces.size() != face_count) return false;
        for (std::size_t i = 0; i < face_count; ++i) {
            if (!(snapshot.faces[i].sign_face == SignFaceRef{snapshot.sign, static_cast<std::uint8_t>(i)})) return false;
        }
    }
    return named == std::set<SignKey>(signs.begin(), signs.end());
}

// The definition an update installs: the current one with the new code, texts,
// mounting, properties, faces, fingerpost configuration and (Navigation only)
// sub-category, normalised for its face configuration; the colour is set by the caller.
SignType updated_definition(const SignType& current, const std::string& code, const SignType& definition) {
    // Starting from the current definition is what keeps the category and face configuration: the
    // values `definition` has for them are not read.
    SignType next = current;
    next.code = code;
    next.short_description = definition.short_description;
    next.long_description = definition.long_description;
    next.mounting = definition.mounting;
    next.props = definition.props;
    next.faces = definition.faces;
    next.fingerpost_config = definition.fingerpost_config;
    // The type's own category decides, so a sub-category sent for a type outside Navigation is
    // dropped.
    next.navigation_sub_category =
        next.category == SignCategory::Navigation ? definition.navigation_sub_category : std::nullopt;
    // Runs last so that it works on the fields just taken over, not on the current ones.
    next.normalize_for_face_configuration();
    return next;
}

}  // namespace

// Code, texts, mounting, properties and colour are not compared: a reworded description keeps the
// marked state, an added face does not.
bool preserves_marked_state_on_signtype_update(const SignType& previous, const SignType& next) {
    return previous.category == next.category && previous.face_configuration == next.face_configuration &&
           previous.navigation_sub_category == next.navigation_sub_category && previous.faces == next.faces &&
           previous.fingerpost_config == next.fingerpost_config;
}

lib_utils::Result<SignTypeUpdateApplication> apply_model_signtype_update_with_message_order(
    const ModelHandle& model, const SignTypeKey& key, const SignType& definition,
    const std::optional<std::vector<SignMessageOrderSnapshot>>& restored,
    std::span<const std::pair<SignMsgKey, sign_msg::SignMsgType>> restored_messages) {
    SignTypeUpdateApplication application;
    {
        const auto project = model.write();
        const SignType* current = project->sign_types.get(key);
        if (current == nullptr) return lib_utils::fail("SignType not found");
        // Copied before anything is replaced, because the inverse is built from it.
        application.definition_before = *current;
        // An edit is checked and merged into the current definition; undo and redo put
        // back the definition they captured, exactly as it was.
        SignType next = definition;
        // An empty vector still counts as a restore; only an absent one means an edit. A type
        // without signs gives such an empty vector on undo.
        if (!restored) {
            auto code = project->validate_sign_type_code(key, definition.code);
            if (!code) return std::unexpected(code.error().to_error());
            next = updated_definition(*current, *code, definition);
            next.color = definition.color;
        }
        // Two trial copies classify the change. The current definition with the new code equals
        // `next` when at most the code differs; `next` with the current colour equals the current
        // definition when at most the colour differs. A change of both code and colour matches
        // neither and takes the full path.
        SignType previous = *current;
        previous.code = next.code;
        SignType recoloured = next;
        recoloured.color = current->color;
        const bool colour_only = recoloured == *current;
        application.definition_after = next;
        // Also taken when nothing differs at all. No snapshots are captured here, so the undo
        // brings an empty `restored`; it is colour-only again and leaves before restored_fits
        // would compare that empty vector with the type's signs.
        if (colour_only) {
            (void)project->sign_types.insert(key, std::move(next));
            project->messenger.announce(Msg{Msg::ModelSignTypeUpdated{key}});
            return application;
        }
        const bool code_only = previous == next;

        // The keys are collected first, so the later steps can change the signs without walking
        // the map at the same time.
        std::vector<SignKey> signs;
        for (const auto& [sign_key, sign] : project->signs) {
            if (sign.id.stk == key) signs.push_back(sign_key);
        }
        // Captured for a code-only change too: its undo must pass restored_fits, which wants one
        // snapshot per sign.
        for (const SignKey& sign : signs) {
            auto snapshot = project->message_order_snapshot_for_sign(sign);
            if (!snapshot) return std::unexpected(std::move(snapshot.error()));
            application.message_orders_before.push_back(std::move(*snapshot));
        }
        const std::size_t face_count = next.faces.size();
        if (restored && !restored_fits(*restored, signs, face_count)) return lib_utils::fail("{}", kRestoredStateChanged);
        // Must come before the faces are made again below, as the migration seed is drawn from the
        // manual orders that step discards. A restore needs no seed because it brings the exact
        // orders.
        if (!restored && !code_only) {
            for (const SignKey& sign : signs) {
                auto capture = prepare_sign_message_order_migration(*project, sign);
                if (!capture) return std::unexpected(std::move(capture.error()));
                if (capture->excluded_manual_order) ++application.excluded_migration_count;
            }
        }

        if (auto replaced = project->signtype_update(key, next); !replaced) {
            return std::unexpected(replaced.error().to_error());
        }
        // A code-only change leaves the orders valid, and a restore overwrites them from its
        // snapshots further down.
        const bool keep_orders = restored.has_value() || code_only;
        for (const SignKey& key_of_sign : signs) {
            lib_model::sign::Sign* sign = project->signs.get_mut(key_of_sign);
            // The sign's own face count is compared, not the old definition's, so each sign is
            // brought to the new count from whatever it has.
            if (sign->faces.size() == face_count) {
                if (keep_orders) continue;
                // A fresh face under the same index drops the old order while the sign keeps its
                // number of faces.
                for (auto& face : sign->faces) face = lib_model::sign::SignFace::create(face.face_idx);
            } else {
                // Applies even when orders are to be kept, since the list no longer matches the
                // definition. Going from 2 faces to 3 gives new faces 0, 1 and 2.
                sign->faces.clear();
                for (std::size_t i = 0; i < face_count; ++i) {
                    sign->faces.push_back(lib_model::sign::SignFace::create(static_cast<std::uint8_t>(i)));
                }
                // Messages of faces the sign no longer has go with them.
                auto removed = lib_model::model::signmsg_remove_for_missing_faces(*project, key_of_sign);
                std::move(removed.begin(), removed.end(), std::back_inserter(application.removed_messages));
            }
        }
        // The messages were collected sign by sign, so the joined list needs sorting to be in key
        // order.
        std::ranges::sort(application.removed_messages, sign_msg::SignMsgKeyOrder{},
                          &std::pair<SignMsgKey, sign_msg::SignMsgType>::first);
        for (const auto& [message_key, message] : restored_messages) {
            (void)project->sign_messages.insert(message_key, message);
        }
        // Comes after the face loop: orders installed earlier would be lost wherever that loop
        // rebuilt a sign's faces.
        if (restored) {
            for (const SignMessageOrderSnapshot& snapshot : *restored) {
                if (auto put = project->restore_message_order_snapshot_for_sign(snapshot); !put) {
                    return std::unexpected(std::move(put.error()));
                }
            }
        }
        // Left empty for a code-only change, which gives the caller's refresh no signs to work on.
        if (!code_only) application.signs = std::move(signs);
    }
    model.read()->messenger.announce(Msg{Msg::ModelSignTypeUpdated{key}});
    return application;
}

namespace {

using model::ModelCmd;

// Installs `definition` and refreshes the signs; the inverse goes back to the definition
// the type had.
ExecuteResult execute_update(const ModelHandle& handle, const UserSettings& user_settings, const SignTypeKey& key,
                             const SignType& definition,
                             const std::optional<std::vector<SignMessageOrderSnapshot>>& restored,
                             std::span<const std::pair<SignMsgKey, sign_msg::SignMsgType>> restored_messages) {
    auto application =
        apply_model_signtype_update_with_message_order(handle, key, definition, restored, restored_messages);
    if (!application) return std::unexpected(std::move(application.error()));
    // Refers into `application`, so the definitions must stay there; the inverse below copies them
    // and moves out only the orders and messages.
    const SignType& back = application->definition_before;
    const bool keep_marked_state = preserves_marked_state_on_signtype_update(back, application->definition_after);
    const bool edit = !restored.has_value();
    if (auto refreshed = refresh_signmsgs_for_signs(handle, user_settings, application->signs, keep_marked_state,
                                                    true, edit);
        !refreshed) {
        return std::unexpected(std::move(refreshed.error()));
    }
    if (edit) message_order_migration::warn_excluded_message_order_migration(application->excluded_migration_count);
    // The definitions swap roles: the one just installed becomes the state to leave, the earlier
    // one the state to install. Running this inverse builds another of the same kind, which is how
    // redo works.
    ModelCmd inverse{ModelCmd::SignTypeUpdatedRestore{key, application->definition_after, back,
                                                      std::move(application->message_orders_before),
                                                      std::move(application->removed_messages)}};
    return Executed{boxed(std::move(inverse)),
                    model::signtype_description("history-update-named-sign-type", signtype_name(handle, key))};
}

}  // namespace

ExecuteResult execute_signtype_update(const ModelCmd::SignTypeUpdated& command, const ModelHandle& model,
                                      const UserSettings& user_settings) {
    // The absent snapshots mark this as an edit, so the definition is checked and merged.
    return execute_update(model, user_settings, command.sign_type, command.after, std::nullopt, {});
}

ExecuteResult execute_signtype_update_restore(const ModelCmd::SignTypeUpdatedRestore& command,
                                              const ModelHandle& model, const UserSettings& user_settings) {
    return execute_update(model, user_settings, command.sign_type_key, command.new_sign_type,
                          command.restored_message_order, command.restored_messages);
}

}  // namespace lib_model::commands::sign_type
