#pragma once
// Bringing the sign messages up to date after an edit.
//
// `refresh_signmsgs_for_pathnet_change` is the refresh after a change of the path
// network (and what a sign-message batch pays when it closes). Until the regeneration
// job is wired to the commands, it marks the automatic messages as outdated
// (`sign_msgs_state_dirty`), which is also what it does when automatic updating is off:
// the user regenerates them from the sign-message menu.

#include "lib_model/commands/undoable.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::commands {

[[nodiscard]] lib_utils::Status refresh_signmsgs_for_pathnet_change(const ModelHandle& model,
                                                                     const UserSettings& user_settings);

}  // namespace lib_model::commands
