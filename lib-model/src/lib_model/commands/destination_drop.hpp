#pragma once
// Destination drops: a destination dragged from the dictionary onto a level's plan is
// bound to an existing target point, or to a target point created where it was dropped;
// a restore undoes either from what the drop captured (`RestoreDestinationDrop`), and
// returns the drop again for redo.
//
// Checks run under the read lock before anything changes; the binding changes run under
// one write lock (a drop whose binding fails takes back what it did there); then the sign
// messages are refreshed as after a drop (inside an open sign-message batch that only
// records the refresh). A drop empties the name of the point it binds and leaves the
// name of the point it unbinds; a restore writes back every binding, name and level
// field the drop changed, as they were. The dictionary announcement
// (`notify_destination_dictionary_changed`) and the dirty flag are the callers'.

#include "lib_model/commands/model.hpp"
#include "lib_model/commands/undoable.hpp"

namespace lib_model::commands::model {

// "Destination {} not found", "Destination drops can only target target points",
// "Destination level must match target point level", the point lookup's errors.
[[nodiscard]] lib_utils::Result<ModelCmd::RestoreDestinationDrop> apply_model_destination_drop_onto_target(
    const ModelHandle& model, const UserSettings& user_settings, const DestinationId& destination,
    const PathPointId& target);

// "Destination {} not found", "Destination level must match the target point level",
// "Target point {} already exists".
[[nodiscard]] lib_utils::Result<ModelCmd::RestoreDestinationDrop> apply_model_destination_drop_create_target(
    const ModelHandle& model, const UserSettings& user_settings, const DestinationId& destination,
    const LevelKey& level, const PathPointId& id, lib_geometry::Pos2 pos);

// Removes a created target point (with its segments and any sign at it) or gives the
// target back the destination and name it had, gives the destination's former point its
// binding back and puts the destination's level fields back; returns the drop to redo.
// The points are found before anything changes (their lookup errors).
[[nodiscard]] lib_utils::Result<ModelCmd> apply_model_destination_drop_restore(
    const ModelHandle& model, const UserSettings& user_settings, const ModelCmd::RestoreDestinationDrop& restore);

// Runs one of the three drop variants (and only those; `nullopt` for any other):
// the inverse it gives, or the error.
[[nodiscard]] std::optional<lib_utils::Result<ModelCmd>> apply_destination_drop_variant(
    const ModelCmd& command, const ModelHandle& model, const UserSettings& user_settings);

}  // namespace lib_model::commands::model
