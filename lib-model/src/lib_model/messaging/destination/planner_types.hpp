#pragma once
// The destination planner's working records: `GroupContext`, the facts of one
// destination group that every face's planning reads, and `PlannerItem`, one prospective
// message of a face.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/messaging/plan.hpp"

namespace lib_model::messaging::destination {

using dest_dict::model::AmbiguityOverride;

struct GroupContext {
    std::string sort_key;                   // the sort key of the group's message
    std::optional<float> signing_distance;  // model units
    std::optional<float> expand_distance;   // model units
    // The group's member destinations (its membership rows), ascending without repeats.
    std::vector<DestinationId> member_destination_ids;
    DestinationGroupId group_id;
    std::uint64_t destination_count = 0;  // the number of member destinations
    std::uint64_t depth = 0;              // height in the effective hierarchy
    float weight = 0.0f;
    bool is_active = true;
    std::optional<AmbiguityOverride> expand_on_ambiguity_override;

    bool contains(const DestinationId& id) const {
        return std::binary_search(member_destination_ids.begin(), member_destination_ids.end(), id);
    }
    bool operator==(const GroupContext&) const = default;
};

struct PlannerItem {
    // Ascending without repeats; a leaf item holds one index.
    std::vector<std::uint64_t> leaf_indices;
    PathPointId first_hop_point_id;
    float distance = 0.0f;
    float priority_weight = 0.0f;
    std::optional<DestinationNodeRef> display_ref;
    AggregationReason reason = AggregationReason::Destination;
    std::optional<Direction> direction;

    // The item of one leaf: its first hop, distance, weight and direction, its
    // destination as the display reference, reason `Destination`.
    static PlannerItem for_leaf(std::uint64_t index, const RouteLeafCandidate& leaf);
    bool operator==(const PlannerItem&) const = default;
};

// What a capacity merge candidate is ranked by.
struct MergeCandidateScore {
    std::uint64_t reduction = 0;
    std::uint64_t depth = 0;
    std::uint64_t coverage = 0;
    float priority_weight = 0.0f;
    float distance = 0.0f;
    std::optional<DestinationNodeRef> display_ref;
    bool operator==(const MergeCandidateScore&) const = default;
};

}  // namespace lib_model::messaging::destination
