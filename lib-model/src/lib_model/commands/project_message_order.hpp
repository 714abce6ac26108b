#pragma once
// Project-wide message order and display: the manual message orders of many signs at
// once (`ResetProjectMessageOrder`) and the project's message display settings with its
// universal font order and an optional reset of every manual order
// (`UpdateMessageSorting`). No sign message is regenerated: the messages stay, only
// their order and presentation change. Both check, under the write lock that also covers
// the change, that the model still holds what the command replaces, and change nothing
// when it does not.

#include <span>

#include "lib_model/commands/model.hpp"
#include "lib_model/commands/signmsg_display.hpp"
#include "lib_model/commands/undoable.hpp"

namespace lib_model::commands::model {

// Installs the `target` snapshots while every sign still holds its `expected` one, sets
// the dirty flag, then announces `SignMessageOrderChanged` (shared with the sign commands).
using lib_model::commands::sign::apply_message_order_change;

// Errors: "Project message display is unchanged" (nothing to do, checked first without
// a lock), "Project message display changed before command execution", "Universal font
// order changed before command execution", the snapshot checks'. Announces
// `SignMessageOrderChanged`.
[[nodiscard]] lib_utils::Status apply_model_update_message_sorting(const ModelHandle& model,
                                                                   const ModelCmd::UpdateMessageSorting& change);

// The project's message display settings as one value.
[[nodiscard]] message_sorting::ProjectMessageSorting project_message_sorting(const lib_model::model::Model& model);

}  // namespace lib_model::commands::model
