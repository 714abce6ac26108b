#pragma once
// The selection layout: many path points and signs moved as one step, all under one
// write lock, with at most one refresh of the sign messages afterwards (only when a path
// point moved and the project has signs; moves of signs alone refresh nothing).

#include "lib_model/commands/model.hpp"
#include "lib_model/commands/undoable.hpp"

namespace lib_model::commands::model {

// Moves whose from and to lie within 32-bit float epsilon (squared distance) are left
// out; when none is left nothing is locked or announced. Every other element is looked
// up before the first one moves, so a failure ("Sign not found", the point lookup's)
// changes nothing; a refresh's error comes after the moves. Gives back the batch that
// undoes it: the same description and every move with `to` and the position captured
// before the move exchanged (see `captured_move_origin`); moves that move nothing keep
// their own two points, exchanged.
[[nodiscard]] lib_utils::Result<ModelCmd::SelectionLayoutBatch> apply_model_selection_layout_batch(
    const ModelHandle& model, const UserSettings& user_settings, const ModelCmd::SelectionLayoutBatch& batch);

// Where the inverse of a move puts an element back: the position the model held when the
// move ran, or the sender's `before` when the model already held the move's `after` (a
// drag that placed it live, without an undo step of its own).
[[nodiscard]] lib_geometry::Pos2 captured_move_origin(lib_geometry::Pos2 held, lib_geometry::Pos2 before,
                                                      lib_geometry::Pos2 after);

}  // namespace lib_model::commands::model
