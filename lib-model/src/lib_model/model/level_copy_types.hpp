#pragma once
// The records of a level copy: what it added to the destination dictionary
// (`LevelCopyDestinationChanges`, kept by the level commands to undo the copy), the
// destination step's working state, the copy's result, and the maps from source
// elements to their copies.

#include <map>
#include <unordered_map>
#include <vector>

#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::model {

// Graph index of a source point -> graph index of its copy.
using LevelCopyPointIndexMap = std::unordered_map<graph::NodeIndex, graph::NodeIndex>;
// Id of a source point -> id of its copy.
using LevelCopyPointIdMap = std::unordered_map<PathPointId, PathPointId>;
// Key of a source sign -> key of its copy.
using LevelCopySignKeyMap = std::map<SignKey, SignKey>;
// Key of a source manual message -> the key its copy gets.
using LevelCopyMessageKeyMap = std::unordered_map<SignMsgKey, SignMsgKey>;
// Id of a cloned record -> id of its clone.
using LevelCopyDestinationIdMap = std::unordered_map<DestinationId, DestinationId>;
using LevelCopyGroupIdMap = std::unordered_map<DestinationGroupId, DestinationGroupId>;

// What a level copy added to the dictionary, each list in the order of insertion; the
// records as stored (with their new ids). Empty when no destination was cloned.
struct LevelCopyDestinationChanges {
    std::vector<dest_dict::model::Destination> destinations;
    std::vector<dest_dict::model::DestinationGroup> groups;
    std::vector<dest_dict::model::DestinationGroupMembership> memberships;
    std::vector<dest_dict::model::DestinationHierarchyRow> hierarchy_overrides;

    bool empty() const {
        return destinations.empty() && groups.empty() && memberships.empty() && hierarchy_overrides.empty();
    }
    bool operator==(const LevelCopyDestinationChanges&) const = default;
};

// The destination step's result: the changes and the id maps of the clones.
struct LevelCopyDestinationState {
    LevelCopyDestinationChanges changes;
    LevelCopyDestinationIdMap destination_id_map;
    LevelCopyGroupIdMap group_id_map;
};

// A bound target point of the source level with its copy.
struct SourceTargetDestinationBinding {
    PathPointId source_target_point_id;
    PathPointId copied_target_point_id;
    DestinationId destination_id;

    bool operator==(const SourceTargetDestinationBinding&) const = default;
};

// The result of a successful level copy.
struct LevelCopyOutcome {
    LevelCopyDestinationChanges changes;
    LevelKey level;
};

}  // namespace lib_model::model
