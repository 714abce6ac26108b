#pragma once
// The sign-message steps of the sign commands: manual messages created, changed and
// removed one at a time, whole classes of messages removed, and the restore command
// that brings removed messages back.
//
// Every step takes the model locks itself (the write lock around its change, the read
// lock for its announcements) and holds none when it returns. After a change of manual
// messages the sign messages are brought up to date through the refresh seam
// (lib_model/commands/signmsg_refresh.hpp) and `SignMsgTextSourceUpdated` is announced,
// or, inside an open sign-message batch, owed to the batch.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib_model/commands/sign.hpp"

namespace lib_model::commands::sign {

// Messages taken out of the map, with their keys, in key order.
using SignMsgEntries = std::vector<std::pair<SignMsgKey, SignMsgType>>;

// Stores `Manual(message)` under `key`, or a new random key (replacing a message under
// that key), then refreshes. Returns the key used. The message's face must be one its
// sign has ("Sign not found", "Sign face not found"; nothing changes), so that no
// message outlives its face, also inside a multi command whose other commands change
// the sign.
[[nodiscard]] lib_utils::Result<SignMsgKey> apply_signmsg_manual_create(const ModelHandle& model,
                                                                        const UserSettings& user_settings,
                                                                        const SignMsgManual& message,
                                                                        const std::optional<SignMsgKey>& key);
// Replaces the manual message under `key`, then refreshes; returns the sign the message
// was on. "SignMsg with key {:?} not found", "SignMsg with key {:?} is not manual", and
// the face checks of the creation for the new message.
[[nodiscard]] lib_utils::Result<SignKey> apply_signmsg_manual_update(const ModelHandle& model,
                                                                     const UserSettings& user_settings,
                                                                     const SignMsgKey& key,
                                                                     const SignMsgManual& message);
// Removes the manual message under `key`, then refreshes; returns it. Errors as the update.
[[nodiscard]] lib_utils::Result<SignMsgManual> apply_signmsg_manual_remove(const ModelHandle& model,
                                                                           const UserSettings& user_settings,
                                                                           const SignMsgKey& key);
// Removes the messages `signmsg_remove_batch` removes for the command (every
// automatic, manual or any message; nothing for another variant), bracketed by
// `ModelEnteredState(DeletingSignMessages(0))` and `ModelExitedState(DeletingSignMessages(n))`,
// and returns what it removed. Nothing is regenerated and no order or flag changes.
[[nodiscard]] SignMsgEntries apply_signmsg_remove_batch(const ModelHandle& model, const SignCmd& command);

// The inverse of a removal of messages: puts the removed messages back under their
// keys. With `replace_all` the whole message map becomes the carried messages and the
// model's outdated-messages flag the carried one (the inverse of a removal followed by a
// regeneration). Announces `SignUpdated` for each sign whose messages came back, in key
// order, and `SignMessageOrderChanged`. Its inverse is the removal again (`redo`),
// with the removal's description.
class SignMsgRestoreCmd final : public Undoable {
public:
    SignMsgRestoreCmd(SignMsgEntries messages, bool replace_all, bool sign_msgs_state_dirty, SignCmd redo,
                      CommandDescription description)
        : messages_(std::move(messages)),
          replace_all_(replace_all),
          sign_msgs_state_dirty_(sign_msgs_state_dirty),
          redo_(std::move(redo)),
          description_(std::move(description)) {}

    [[nodiscard]] const SignMsgEntries& messages() const { return messages_; }
    [[nodiscard]] const SignCmd& redo() const { return redo_; }

    [[nodiscard]] ExecuteResult execute(ModelHandle model, const UserSettings& user_settings) const override;
    // "SignMsgRestoreCmd { messages: N, replace_all: …, redo: … }".
    [[nodiscard]] std::string debug_text() const override;

private:
    SignMsgEntries messages_;
    bool replace_all_ = false;
    bool sign_msgs_state_dirty_ = false;
    SignCmd redo_;
    CommandDescription description_;
};

// Finds a message again after a regeneration may have given it a new key: `key` while
// the map holds it (whatever message it now holds), else the first key, in key order,
// whose message is equivalent to `reference` (same variant and face, and the same
// target, direction, display destination and path as the variant compares them), else
// none. The caller holds a model lock.
[[nodiscard]] std::optional<SignMsgKey> resolve_signmsg_key(const lib_model::model::Model& model,
                                                            const SignMsgKey& key, const SignMsgType& reference);

// Whether `message` is equivalent to `reference` in the sense of `resolve_signmsg_key`.
[[nodiscard]] bool equivalent_signmsgs(const SignMsgType& message, const SignMsgType& reference);

}  // namespace lib_model::commands::sign
