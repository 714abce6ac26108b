/*
 * Changes manual sign messages one at a time, removes whole classes of messages, puts removed ones
 * back, and finds a message again by its content when its key is gone. The manual steps share one
 * shape: check and change the message map inside a scoped write lock, let the lock go, then call
 * `refresh_after_manual_change`. Their checks come before the first write, so an error leaves the
 * map as it was and skips the refresh. The bulk removal and the restore command do not ask for
 * that refresh; they change the map and announce what happened.
 */
#include "lib_model/commands/sign_message.hpp"

#include <set>

#include <fmt/core.h>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/sign_message_removal.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::sign {

using messenger::Msg;
using messenger::ModelState;
using sign_msg::SignMsgDirAuto;
using sign_msg::SignMsgIdAuto;
using sign_msg::SignMsgNavAuto;

namespace {

lib_utils::Error not_found(const SignMsgKey& key) {
    return lib_utils::Error{fmt::format("SignMsg with key {} not found", lib_model::debug_text(key))};
}
lib_utils::Error not_manual(const SignMsgKey& key) {
    return lib_utils::Error{fmt::format("SignMsg with key {} is not manual", lib_model::debug_text(key))};
}

// `SignMsgTextSourceUpdated` now, or owed to the open sign-message batch.
void notify_text_source_updated_or_mark(const ModelHandle& model) {
    const auto project = model.read();
    {
        // The batch has its own lock, so a read lock on the model is enough to set its flag.
        // Several changes inside one open batch leave a single flag set; at depth 0 the function
        // goes on to announce at once, after this scope has released the batch.
        const auto batch = project->signmsg_batch.write();
        if (batch->depth != 0) {
            batch->text_source_updated = true;
            return;
        }
    }
    project->messenger.announce(Msg{Msg::SignMsgTextSourceUpdated{}});
}

// A message stands only on a face its sign has: "Sign not found", "Sign face not found".
// (Inside a multi command a message made for a face the same step takes away, or for a
// sign it removes, would otherwise outlive its face.)
lib_utils::Status face_exists(const lib_model::model::Model& project, const SignFaceRef& face) {
    // Works on the project its caller has already locked and takes no lock itself, so the check
    // and the write that follows it see the same signs and faces.
    const auto* sign = project.signs.get(face.sign);
    if (sign == nullptr) return lib_utils::fail("Sign not found");
    if (sign->face(face.face_idx) == nullptr) return lib_utils::fail("Sign face not found");
    return {};
}

// After a change of manual messages: the messages are brought up to date (until the
// regeneration job serves single signs, through the refresh every sign shares) and the
// change of text sources is announced or owed.
void refresh_after_manual_change(const ModelHandle& model, const UserSettings& user_settings) {
    // Call this with no model lock held: the notification takes a read lock on the same model and
    // would wait on a write lock its caller still had.
    request_all_signs_refresh(model, user_settings);
    notify_text_source_updated_or_mark(model);
}

}  // namespace

lib_utils::Result<SignMsgKey> apply_signmsg_manual_create(const ModelHandle& model, const UserSettings& user_settings,
                                                          const SignMsgManual& message,
                                                          const std::optional<SignMsgKey>& key) {
    // Chosen before the lock and returned at the end, so a caller that gave no key learns the
    // generated one.
    const SignMsgKey used = key ? *key : SignMsgKey::new_v4();
    {
        const auto project = model.write();
        // Checked under the same write lock as the insert, so the face cannot go away in between.
        // Returning here releases the lock with nothing stored and nothing refreshed.
        if (auto found = face_exists(*project, message.sfk); !found) return std::unexpected(std::move(found.error()));
        (void)project->sign_messages.insert(used, SignMsgType{message});
    }
    refresh_after_manual_change(model, user_settings);
    return used;
}

lib_utils::Result<SignKey> apply_signmsg_manual_update(const ModelHandle& model, const UserSettings& user_settings,
                                                       const SignMsgKey& key, const SignMsgManual& message) {
    // Lives outside the locked scope because it is returned after the lock is gone, when `stored`
    // may no longer be used.
    SignKey old_sign;
    {
        const auto project = model.write();
        const SignMsgType* stored = project->sign_messages.find(key);
        if (stored == nullptr) return std::unexpected(not_found(key));
        if (stored->is_automatic()) return std::unexpected(not_manual(key));
        if (auto found = face_exists(*project, message.sfk); !found) return std::unexpected(std::move(found.error()));
        // Must be read before the message is overwritten: `stored` points into the map, and
        // afterwards its face would be the new one. Moving a message from sign A to sign B
        // therefore returns A.
        old_sign = stored->sfk().sign;
        (void)project->sign_messages.modify(key, [&](SignMsgType& held) { held = SignMsgType{message}; });
    }
    // Both the old and the new sign are served by the one refresh of every sign.
    refresh_after_manual_change(model, user_settings);
    return old_sign;
}

lib_utils::Result<SignMsgManual> apply_signmsg_manual_remove(const ModelHandle& model,
                                                             const UserSettings& user_settings,
                                                             const SignMsgKey& key) {
    // Default-made here and filled under the lock, so the message can still be returned once its
    // entry is gone.
    SignMsgManual removed;
    {
        const auto project = model.write();
        const SignMsgType* stored = project->sign_messages.find(key);
        if (stored == nullptr) return std::unexpected(not_found(key));
        if (stored->is_automatic()) return std::unexpected(not_manual(key));
        // Copied out before the entry is removed, since `stored` points into the map. The
        // dereference relies on the check above having turned automatic messages away.
        removed = *stored->get_if<SignMsgManual>();
        (void)project->sign_messages.remove(key);
    }
    refresh_after_manual_change(model, user_settings);
    return removed;
}

SignMsgEntries apply_signmsg_remove_batch(const ModelHandle& model, const SignCmd& command) {
    // The read guard is a temporary that ends with this statement. Kept any longer, it would block
    // the write lock the removal takes next.
    model.read()->messenger.announce(Msg{Msg::ModelEnteredState{ModelState{ModelState::DeletingSignMessages{0}}}});
    SignMsgEntries removed;
    (void)signmsg_remove_batch(*model.write(), command, &removed);
    // The count comes from the captured entries, so a command that names no class of messages
    // still gets both announcements, the second with 0.
    model.read()->messenger.announce(
        Msg{Msg::ModelExitedState{ModelState{ModelState::DeletingSignMessages{removed.size()}}}});
    return removed;
}

ExecuteResult SignMsgRestoreCmd::execute(ModelHandle model, const UserSettings&) const {
    // A set, so a sign is announced once however many of its messages return: three messages on
    // sign A and one on sign B give two `SignUpdated`.
    std::set<SignKey> signs;
    {
        const auto project = model.write();
        // Clearing has to come before the inserts, or it would drop the messages just put back.
        // Without `replace_all_` the carried messages join those the map already holds and the
        // flag stays as it is.
        if (replace_all_) {
            project->sign_messages.clear();
            project->sign_msgs_state_dirty = sign_msgs_state_dirty_;
        }
        for (const auto& [key, message] : messages_) {
            (void)project->sign_messages.insert(key, message);
            signs.insert(message.sfk().sign);
        }
    }
    {
        // The write lock has ended with the scope above, so this read lock can be taken on the
        // same model, and the announcements follow the complete change.
        const auto project = model.read();
        for (const SignKey& sign : signs) project->messenger.announce(Msg{Msg::SignUpdated{sign}});
        project->messenger.announce(Msg{Msg::SignMessageOrderChanged{}});
    }
    // `execute` is const, so the command keeps its messages and its `redo_` and can be run again.
    return Executed{boxed(redo_), description_};
}

std::string SignMsgRestoreCmd::debug_text() const {
    return fmt::format("SignMsgRestoreCmd {{ messages: {}, replace_all: {}, redo: {} }}", messages_.size(),
                       replace_all_, sign::debug_text(redo_));
}

bool equivalent_signmsgs(const SignMsgType& message, const SignMsgType& reference) {
    // The variant check must stay first: the branches below dereference `get_if` on `reference`
    // without testing it, which holds only while both messages have the same variant.
    if (message.kind.index() != reference.kind.index() || !(message.sfk() == reference.sfk())) return false;
    if (const auto* a = message.get_if<SignMsgDirAuto>()) {
        const auto& b = *reference.get_if<SignMsgDirAuto>();
        return a->target_point == b.target_point && a->direction == b.direction &&
               a->destination_display_ref == b.destination_display_ref && a->path == b.path;
    }
    // Fields not named in a branch do not count: two messages of this variant on one face with the
    // same target and display destination match whatever else differs.
    if (const auto* a = message.get_if<SignMsgNavAuto>()) {
        const auto& b = *reference.get_if<SignMsgNavAuto>();
        return a->target_point == b.target_point && a->destination_display_ref == b.destination_display_ref;
    }
    if (const auto* a = message.get_if<SignMsgIdAuto>())
        return a->target_point == reference.get_if<SignMsgIdAuto>()->target_point;
    // The automatic variants have returned above, so both messages are taken as manual from here
    // on.
    const auto& a = *message.get_if<SignMsgManual>();
    const auto& b = *reference.get_if<SignMsgManual>();
    return a.target_point == b.target_point && a.direction == b.direction && a.source == b.source;
}

std::optional<SignMsgKey> resolve_signmsg_key(const lib_model::model::Model& model, const SignMsgKey& key,
                                              const SignMsgType& reference) {
    if (model.sign_messages.contains(key)) return key;
    // An equivalent message is on the reference's face: the map's face index holds that
    // face's messages in key order, the order of the whole map.
    for (const auto& entry : model.sign_messages.entries_for_face(reference.sfk())) {
        if (equivalent_signmsgs(*entry.message, reference)) return entry.key;
    }
    return std::nullopt;
}

}  // namespace lib_model::commands::sign
