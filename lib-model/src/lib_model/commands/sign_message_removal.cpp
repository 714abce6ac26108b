// Removing whole classes of sign messages at once: the automatic ones, the manual ones,
// or all of them (declaration in sign_message_removal.hpp). The command layer captures
// what goes (so its undo can put it back) and brackets the removal with its
// announcements; this only removes.

#include <algorithm>
#include <utility>
#include <vector>

#include "lib_model/commands/sign_message_removal.hpp"

#include "lib_model/commands/sign.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_model::model {

namespace {

constexpr std::string_view kLogTarget = "lib_model::model::sign_messages";

using C = ::lib_model::commands::sign::SignCmd;

enum class Removed : std::uint8_t { Automatic, Manual, All };

// Empty for any other command, which `signmsg_remove_batch` takes as nothing to remove.
std::optional<Removed> removed_class(const C& command) {
    if (command.is<C::SignMsgRemoveAllAutomatic>()) return Removed::Automatic;
    if (command.is<C::SignMsgRemoveAllManual>()) return Removed::Manual;
    if (command.is<C::SignMsgRemoveAll>()) return Removed::All;
    return std::nullopt;
}

}  // namespace

// Takes the model itself rather than a handle, so the caller must hold the write lock for the
// whole call. Entries are appended to `removed` without clearing it, so what the caller had there
// stays.
std::size_t signmsg_remove_batch(Model& model, const C& command,
                                 std::vector<std::pair<SignMsgKey, sign_msg::SignMsgType>>* removed) {
    const std::optional<Removed> which = removed_class(command);
    if (!which) {
        OVX_DEBUG("signmsg_remove_batch called with an unknown {}. Command ignored.",
                  ::lib_model::commands::sign::debug_text(command));
        return 0;
    }
    if (*which == Removed::All) {
        // Count and copy are both taken before `clear`, after which the map has nothing left to
        // report.
        const std::size_t count = model.sign_messages.size();
        if (removed != nullptr) removed->insert(removed->end(), model.sign_messages.begin(), model.sign_messages.end());
        model.sign_messages.clear();
        return count;
    }
    // One flag serves both remaining classes: a message goes when `is_automatic` equals it. For
    // the manual class the flag is false, so an automatic message compares true with false and is
    // skipped.
    const bool automatic = *which == Removed::Automatic;
    // Keys are collected first and removed after the loop, so the map does not change while it is
    // being iterated.
    std::vector<SignMsgKey> keys;
    for (const auto& [key, message] : model.sign_messages) {
        if (message.is_automatic() != automatic) continue;
        keys.push_back(key);
        if (removed != nullptr) removed->emplace_back(key, message);
    }
    for (const SignMsgKey& key : keys) (void)model.sign_messages.remove(key);
    return keys.size();
}

std::vector<std::pair<SignMsgKey, sign_msg::SignMsgType>> signmsg_remove_for_missing_faces(Model& model,
                                                                                          const SignKey& sign) {
    std::vector<std::pair<SignMsgKey, sign_msg::SignMsgType>> removed;
    const auto* found = model.signs.get(sign);
    for (const SignFaceRef& face : model.sign_messages.faces_of_sign(sign)) {
        // A sign the model lacks leaves `found` null, so none of its faces is kept. For a sign
        // that now has faces 0 and 1, messages on face 2 are collected and the others stay.
        if (found != nullptr && found->face(face.face_idx) != nullptr) continue;
        for (const auto& entry : model.sign_messages.entries_for_face(face)) {
            removed.emplace_back(entry.key, *entry.message);
        }
    }
    // Entries were gathered face by face, so their keys are not yet in overall order: keys 2 and 9
    // from one face and 5 from the next become 2, 5, 9.
    std::ranges::sort(removed, sign_msg::SignMsgKeyOrder{}, &std::pair<SignMsgKey, sign_msg::SignMsgType>::first);
    // Removal waits until the loops over the face index are done; `removed` holds copies, so they
    // outlast the map's entries.
    for (const auto& entry : removed) (void)model.sign_messages.remove(entry.first);
    return removed;
}

}  // namespace lib_model::model
