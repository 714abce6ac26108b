#pragma once
// Bringing the sign messages up to date after an edit.
//
// `refresh_signmsgs_for_pathnet_change` is the refresh after a change of the path
// network (and what a sign-message batch pays when it closes); `request_all_signs_refresh`
// is what a single edit of the path network asks for. Inside an open sign-message batch
// a request only marks the messages outdated (`sign_msgs_state_dirty`) and the batch as
// owing a refresh. Until the regeneration job is wired to the commands, both otherwise
// mark the automatic messages as outdated, which is also what they do when automatic
// updating is off: the user regenerates them from the sign-message menu.

#include "lib_model/commands/undoable.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::commands {

[[nodiscard]] lib_utils::Status refresh_signmsgs_for_pathnet_change(const ModelHandle& model,
                                                                     const UserSettings& user_settings);

void request_all_signs_refresh(const ModelHandle& model, const UserSettings& user_settings);

}  // namespace lib_model::commands
