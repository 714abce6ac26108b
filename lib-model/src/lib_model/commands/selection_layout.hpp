#pragma once
// The selection layout: many path points and signs moved as one step, all under one
// write lock, with at most one refresh of the sign messages afterwards (only when a path
// point moved and the project has signs; moves of signs alone refresh nothing).

#include <span>

#include "lib_model/commands/model.hpp"
#include "lib_model/commands/undoable.hpp"

namespace lib_model::commands::model {

// Moves whose from and to lie within 32-bit float epsilon (squared distance) are left
// out; when none is left nothing is locked or announced. Errors: the point lookup's,
// "Sign not found", the refresh's; moves made before an error stay.
[[nodiscard]] lib_utils::Status apply_model_selection_layout_batch(const ModelHandle& model,
                                                                   const UserSettings& user_settings,
                                                                   std::span<const PathPointLayoutMove> pathpoint_moves,
                                                                   std::span<const SignLayoutMove> sign_moves);

// The batch with every move's from and to exchanged (all moves, also those that move
// nothing), under the same description.
[[nodiscard]] ModelCmd::SelectionLayoutBatch reversed_layout(const ModelCmd::SelectionLayoutBatch& batch);

}  // namespace lib_model::commands::model
