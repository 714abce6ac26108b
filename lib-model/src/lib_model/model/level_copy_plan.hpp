#pragma once
// The destination step of a level copy, split in two so that a copy can check it
// before anything changes: the plan (every clone with its new id and transformed
// messages, the rows to add, the bindings to make, each checked) and its installation,
// which cannot fail on a plan made from the same model. Used by the level copy only.

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_model/level/levels.hpp"
#include "lib_model/model/level_copy_types.hpp"

namespace lib_model::model {

struct Model;

struct LevelCopyDestinationPlan {
    // Clones in insertion order (new ids set), with the id of their original.
    std::vector<std::pair<DestinationGroupId, dest_dict::model::DestinationGroup>> groups;
    std::vector<std::pair<DestinationId, dest_dict::model::Destination>> destinations;
    // Rows between clones (new ids), in the order they are added.
    std::vector<dest_dict::model::DestinationGroupMembership> memberships;
    std::vector<dest_dict::model::DestinationHierarchyRow> hierarchy_overrides;
    // Copied target point -> the destination it is bound to, in binding order.
    std::vector<std::pair<PathPointId, DestinationId>> bindings;
    LevelCopyDestinationIdMap destination_id_map;
    LevelCopyGroupIdMap group_id_map;
};

// The copy's id of the source point at a graph index, if it was copied.
using LevelCopyPointLookup = std::function<std::optional<PathPointId>(graph::NodeIndex)>;

// The bound target points of `source` whose copies exist, sorted by source point id.
[[nodiscard]] std::vector<SourceTargetDestinationBinding> source_level_copy_destination_bindings(
    const Model& model, const LevelKey& source, const LevelCopyPointLookup& copy_of);

[[nodiscard]] lib_utils::Result<LevelCopyDestinationPlan> plan_level_copy_destinations(
    const Model& model, const LevelKey& source, const LevelKey& new_level, std::string_view new_level_code,
    const LevelCopyPointLookup& copy_of, const level::levels::LevelDestinationMessageTransform& transform);

// Inserts the clones and rows and makes the bindings (the copied points must be in the
// model by then).
[[nodiscard]] lib_utils::Result<LevelCopyDestinationState> install_level_copy_destinations(
    Model& model, LevelCopyDestinationPlan plan);

}  // namespace lib_model::model
