#pragma once
// Binding path points to destinations: unbinding the points a selection's impact found,
// and the plan's single-point actions (unbind, bind to an existing destination, create a
// destination and bind to it). One dictionary batch each, its items running from the
// last to the first: a point becomes a target point, and a new destination exists,
// before the point is bound.

#include <optional>
#include <vector>

#include "lib_model/commands/dictionary_edits/dictionary_batch.hpp"
#include "lib_model/commands/dictionary_edits/impact.hpp"
#include "lib_model/path/path_point.hpp"

namespace lib_model::commands::dictionary_edits {

using lib_model::path::PathPointKind;

// SetDestination(point, old binding, none) for each binding of the impact whose
// destination the impact holds, in `flat_target_bindings` order.
[[nodiscard]] std::vector<CompositeItem> unbind_destination_binding_items(const DestinationSelectionImpact& impact);

// "history-unbind-target-points": none when no point is bound.
[[nodiscard]] std::optional<ModelCmd> build_unbind_destinations_cmd(const DestinationSelectionImpact& impact);

// "history-unbind-target-destination": none when the point has no binding.
[[nodiscard]] std::optional<ModelCmd> build_unbind_target_destination_cmd(PathPointId point,
                                                                          std::optional<DestinationId> binding);
// "history-bind-target-destination": the binding, then (run first) the kind change to a
// target point when the point is of another kind. Made also when the binding names the
// destination already.
[[nodiscard]] ModelCmd build_bind_target_to_destination_cmd(PathPointId point, std::optional<DestinationId> binding,
                                                            DestinationId destination, PathPointKind kind);
// "history-create-target-destination": binding, creation, kind change (run in reverse);
// none when the destination's id is nil.
[[nodiscard]] std::optional<ModelCmd> build_create_destination_and_bind_target_cmd(
    PathPointId point, std::optional<DestinationId> binding, PathPointKind kind, Destination destination);

}  // namespace lib_model::commands::dictionary_edits
