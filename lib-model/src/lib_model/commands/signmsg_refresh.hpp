#pragma once
// Bringing the sign messages up to date after an edit.
//
// Each edit asks for one of the refreshes below. Inside an open sign-message batch a
// request only marks the messages outdated (`sign_msgs_state_dirty`) and the batch as
// owing a refresh, which the batch pays once when it closes. With automatic updating on,
// a request that names some signs (a debounced request outside a batch) makes the batch
// owe those signs their refresh instead; a batch that owes nothing more is paid by
// handing one request for all of them to the regeneration job (`hand_owed_sign_refreshes`),
// so closing it (an undo of a selection batch, say) costs no whole regeneration. With automatic updating off
// a request marks the messages outdated: the user regenerates them from the sign-message
// menu. Otherwise the request is debounced into the regeneration job, or the messages are
// regenerated at once where the edit needs them at once.
//
// `refresh_signmsgs_for_pathnet_change` is the refresh after a change of the path
// network as a whole (and what a sign-message batch pays when it closes): with automatic
// updating on it hands a request for every sign to the regeneration job, started at once
// rather than after the debouncer's delay, so the edit's frame does not wait for it;
// `request_all_signs_refresh` is what a single edit of the path network asks for (the
// policy for all signs, announced).
//
// The regeneration job: a debounced request is merged into the debouncer's pending
// request; the first request of a burst schedules the regeneration action (action id
// and overrides `A_8`), which runs on the debouncer's worker thread after its delay and
// runs the pending request, then any request that arrived meanwhile, without a new
// delay. The action holds the model weakly: once the project has dropped its model it
// does nothing. The job holds the model's write lock only briefly: it stages the new
// messages (and, for every sign, builds the new sign-message map) under the read lock, so
// the views keep reading the model meanwhile, and installs them under the write lock when
// nothing wrote the model since the staging began (else it stages again; after a few
// such tries it holds the write lock throughout). Every regeneration is bracketed on the bus by
// `ModelEnteredState(RegeneratingSignMsgs(sign))` and `ModelExitedState(...)`, the
// latter also after a failed generation.

#include <optional>
#include <span>
#include <vector>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/debouncer/signmsg_regen.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::commands {

[[nodiscard]] lib_utils::Status refresh_signmsgs_for_pathnet_change(const ModelHandle& model,
                                                                     const UserSettings& user_settings);

void request_all_signs_refresh(const ModelHandle& model, const UserSettings& user_settings);
// The same policy for a one-off edit that reaches the whole project (a level's removal):
// inside a batch or with automatic updating off the messages are marked outdated (the
// batch owes the refresh); otherwise the regeneration job starts at once, without the
// debouncer's delay.
void request_all_signs_refresh_at_once(const ModelHandle& model, const UserSettings& user_settings);

// The core policy: inside an open batch mark the messages outdated and the batch as
// owing a refresh (with automatic updating on, a request for some signs as owing those
// signs theirs); with automatic updating off mark them outdated; otherwise debounce the
// request.
void sign_msgs_update_request_or_mark_dirty(const ModelHandle& model, const UserSettings& user_settings,
                                            debouncer::SignMsgRegenRequest request);
// What a closed batch pays that owes sign refreshes and no whole refresh: the outdated
// flag as it was before them, and one request for the owed signs (with the signs standing
// at the points of those owed with their point's signs) under the policy above. Nothing
// when none is owed.
// With `at_once` (a batch that changed the dictionary) and automatic updating on, the job
// starts at once, without the debouncer's delay, and makes the announcements asked for
// after its regeneration; true then (the caller does not make them).
[[nodiscard]] bool hand_owed_sign_refreshes(const ModelHandle& model, const UserSettings& user_settings,
                                            bool at_once = false, bool dictionary_changed = false,
                                            bool text_source_updated = false);

// The policy for one sign, or for all signs when none is given, announced.
void sign_msgs_update_or_mark_dirty(const ModelHandle& model, const UserSettings& user_settings,
                                    const std::optional<SignKey>& sign);
// The same with the caller's choice of announcing the regenerated signs.
void sign_msgs_update_or_mark_dirty_with_announcement(const ModelHandle& model, const UserSettings& user_settings,
                                                      const std::optional<SignKey>& sign, bool announce);
// After an edit of manual messages: the policy for each sign, then the text-source notice.
void refresh_manual_signmsgs_or_mark_dirty(const ModelHandle& model, const UserSettings& user_settings,
                                           std::span<const SignKey> signs);
// Announces `SignMsgTextSourceUpdated` now, or leaves it owed by the open batch.
void notify_signmsg_text_source_updated_or_mark(const ModelHandle& model);
// After the marked state or visibility of one message of `sign` changed; `is_manual`
// says whether that message is a manual one (then the sign is regenerated at once).
[[nodiscard]] lib_utils::Status refresh_after_signmsg_visibility_change(const ModelHandle& model,
                                                                        const UserSettings& user_settings,
                                                                        const SignKey& sign, bool is_manual);
// After a destination was dropped onto a target, or a target was created or restored by
// a drop: all signs, then the text-source notice.
[[nodiscard]] lib_utils::Status destination_drop_signmsg_refresh(const ModelHandle& model,
                                                                 const UserSettings& user_settings);
// After a sign-type change, for the signs of that type. An empty list does nothing.
[[nodiscard]] lib_utils::Status refresh_signmsgs_for_signs(const ModelHandle& model, const UserSettings& user_settings,
                                                           const std::vector<SignKey>& signs, bool keep_marked_state,
                                                           bool debounced, bool announce);

// Merges the request into the pending one and starts the regeneration action at once on
// a worker of the debouncer, without its delay (a running job takes the request when it
// ends).
// The job announces `DestinationDictionaryChanged` and `SignMsgTextSourceUpdated`, as
// asked, after the regeneration that takes the request.
void start_signmsg_regeneration_now(const ModelHandle& model, debouncer::SignMsgRegenRequest request,
                                    bool dictionary_changed = false, bool text_source_updated = false);
// What a closing batch that owes a whole refresh does with automatic updating on: the
// messages marked outdated and every sign handed to the job started at once, which makes
// the batch's owed announcements after the regeneration, so that they still follow the
// new messages. False (nothing done) with automatic updating off.
[[nodiscard]] bool hand_whole_refresh_to_job(const ModelHandle& model, const UserSettings& user_settings,
                                             bool dictionary_changed, bool text_source_updated);
// Merges the request into the pending one and schedules the regeneration action when
// none is scheduled or running.
void enqueue_signmsg_regeneration_request(const ModelHandle& model, debouncer::SignMsgRegenRequest request);
// The regeneration job for one merged request; failures are logged, never returned.
void run_signmsg_regeneration_request(const ModelHandle& model, const debouncer::SignMsgRegenRequest& request);

// Regenerations now, on the caller's thread, each bracketed by the regeneration state on
// the bus (the exit is announced after a failure too; the error is returned):
// one sign, keeping its marked state;
[[nodiscard]] lib_utils::Status apply_signmsg_generate_for_sign(const ModelHandle& model, const SignKey& sign);
// every sign, keeping marked states and manual messages;
[[nodiscard]] lib_utils::Status apply_signmsg_regenerate_immediate(const ModelHandle& model);
// every message removed (manual ones too) and every sign generated afresh; gives the
// messages and the outdated flag as they were just before (taken under the same write
// lock, so the undo puts back exactly what was removed); a failure leaves the messages
// as they were.
struct RemovedSignMsgs {
    sign_msg::SignMsgMap messages;
    bool sign_msgs_state_dirty = false;
};
[[nodiscard]] lib_utils::Result<RemovedSignMsgs> apply_signmsg_remove_all_and_regenerate(const ModelHandle& model);

}  // namespace lib_model::commands
