#pragma once
// How sign messages show on their faces: the marked state and visibility overrides of
// single messages, and the manual message orders of faces and signs.
//
// Marking and visibility: the key is checked under the read lock and the message looked
// up again under the write lock, so a regeneration in between (which re-keys automatic
// messages) makes the step fail with "SignMsg with key {:?} not found" and change
// nothing. A message that stops being shown also leaves the manual order of its face
// and the migration seeds of its sign; the commands carry the sign's order from before,
// which their inverse puts back, so undo returns the message to its old place.
//
// An inverse (undo, redo, or taking back a step that failed part-way: a resolved
// command that carries an order) finds its message again by the copy it holds, puts
// back the display state it captured whatever a regeneration did to the message in
// between, and when the regeneration left no such message (a sign brought back has its
// automatic messages made afresh) puts back the orders alone: it never refuses for the
// message's sake, so the user can always undo past it. A resolved command a view built
// fails as the marking does, and a visibility change also while the message no longer
// has the state it was built on ("Sign message visibility changed before command
// execution").
//
// Orders: an order command applies its target only while the model still holds the
// state it replaces ("Sign face message order changed before command execution", "Sign
// message order changed before command execution"), marks the model modified and
// announces `SignMessageOrderChanged`; no message is regenerated.

#include <span>

#include "lib_model/commands/sign.hpp"

namespace lib_model::commands::sign {

// Writes `state` into the message; a manual message takes the marked state only.
void write_signmsg_visibility(SignMsgType& message, const SignMsgVisibilityState& state);

// Sets the marked state of the message under `key` (an automatic message keeps an
// override only where the state differs from the automatic one or a linked override was
// in force; the linked flag is cleared), refreshes the sign's messages, announces
// `SignUpdated` and `SignMessageOrderChanged`; returns the message's face.
[[nodiscard]] lib_utils::Result<SignFaceRef> apply_signmsg_set_marked(const ModelHandle& model,
                                                                      const UserSettings& user_settings,
                                                                      const SignMsgKey& key, bool marked);
// The same writing the whole state (a manual message takes the marked state only).
[[nodiscard]] lib_utils::Result<SignFaceRef> apply_signmsg_visibility_state(const ModelHandle& model,
                                                                            const UserSettings& user_settings,
                                                                            const SignMsgKey& key,
                                                                            const SignMsgVisibilityState& state);
// Installs the face's `target` order while it holds `expected` (refused while the sign's
// regeneration is unresolved).
[[nodiscard]] lib_utils::Status apply_signface_message_order_change(const ModelHandle& model,
                                                                    const SignFaceMessageOrderSnapshot& expected,
                                                                    const SignFaceMessageOrderSnapshot& target);
// Installs the signs' `target` orders while they hold `expected` (the same signs on both
// sides: "Message order snapshot scopes do not match").
[[nodiscard]] lib_utils::Status apply_message_order_change(const ModelHandle& model,
                                                           std::span<const SignMessageOrderSnapshot> expected,
                                                           std::span<const SignMessageOrderSnapshot> target);

// `execute` of the marking, visibility and order variants.
[[nodiscard]] ExecuteResult execute_signmsg_set_marked(const SignCmd::SignMsgSetMarked& command,
                                                       const ModelHandle& model, const UserSettings& user_settings);
[[nodiscard]] ExecuteResult execute_signmsg_set_marked_resolved(const SignCmd::SignMsgSetMarkedResolved& command,
                                                                const ModelHandle& model,
                                                                const UserSettings& user_settings);
[[nodiscard]] ExecuteResult execute_signmsg_set_visibility_state_resolved(
    const SignCmd::SignMsgSetVisibilityStateResolved& command, const ModelHandle& model,
    const UserSettings& user_settings);
[[nodiscard]] ExecuteResult execute_set_sign_face_message_order(const SignCmd::SetSignFaceMessageOrder& command,
                                                                const ModelHandle& model);
[[nodiscard]] ExecuteResult execute_reset_sign_message_order(const SignCmd::ResetSignMessageOrder& command,
                                                             const ModelHandle& model);

}  // namespace lib_model::commands::sign
