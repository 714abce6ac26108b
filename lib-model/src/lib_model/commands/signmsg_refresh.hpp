#pragma once
// Bringing the sign messages up to date after an edit.
//
// Each edit asks for one of the refreshes below. Inside an open sign-message batch a
// request only marks the messages outdated (`sign_msgs_state_dirty`) and the batch as
// owing a refresh, which the batch pays once when it closes. With automatic updating off
// a request marks the messages outdated: the user regenerates them from the sign-message
// menu. Otherwise the request is debounced into the regeneration job, or the messages are
// regenerated at once where the edit needs them at once.
//
// `refresh_signmsgs_for_pathnet_change` is the refresh after a change of the path
// network as a whole (and what a sign-message batch pays when it closes);
// `request_all_signs_refresh` is what a single edit of the path network asks for (the
// policy for all signs, announced).

#include <optional>
#include <span>
#include <vector>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::commands {

[[nodiscard]] lib_utils::Status refresh_signmsgs_for_pathnet_change(const ModelHandle& model,
                                                                     const UserSettings& user_settings);

void request_all_signs_refresh(const ModelHandle& model, const UserSettings& user_settings);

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

}  // namespace lib_model::commands
