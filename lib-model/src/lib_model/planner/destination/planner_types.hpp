#pragma once
// The destination planner's working records: `GroupContext`, the facts of one
// destination group that every face's planning reads, and `PlannerItem`, one prospective
// message of a face.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/planner/plan.hpp"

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

    bool operator==(const GroupContext&) const = default;
};

// The leaf indices of one item: a list that holds a single index in place, so that the
// hundreds of leaf items of a face are made and copied without allocating.
class LeafIndexList {
public:
    LeafIndexList() = default;
    LeafIndexList(std::initializer_list<std::uint64_t> indices) {
        if (indices.size() == 1) {
            one_ = *indices.begin();
            single_ = true;
        } else {
            many_.assign(indices.begin(), indices.end());
        }
    }
    LeafIndexList(std::vector<std::uint64_t> indices) {  // NOLINT: a list is a list
        if (indices.size() == 1) {
            one_ = indices.front();
            single_ = true;
        } else {
            many_ = std::move(indices);
        }
    }

    const std::uint64_t* data() const { return single_ ? &one_ : many_.data(); }
    std::size_t size() const { return single_ ? 1 : many_.size(); }
    bool empty() const { return size() == 0; }
    const std::uint64_t* begin() const { return data(); }
    const std::uint64_t* end() const { return data() + size(); }
    std::uint64_t front() const { return *data(); }
    std::uint64_t operator[](std::size_t i) const { return data()[i]; }
    void clear() {
        single_ = false;
        many_.clear();
    }
    operator std::span<const std::uint64_t>() const { return {data(), size()}; }  // NOLINT

    friend bool operator==(const LeafIndexList& a, const LeafIndexList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::vector<std::uint64_t> many_;  // unless `single_`
    std::uint64_t one_ = 0;
    bool single_ = false;
};

struct PlannerItem {
    // Ascending without repeats; a leaf item holds one index.
    LeafIndexList leaf_indices;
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
