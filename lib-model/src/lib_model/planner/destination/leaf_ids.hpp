#pragma once
// The destination planner's leaf ids as small numbers: each leaf's target and
// destination ranked among the face's distinct ones by ascending id
// (`PreparedFace::IdRanks`), and the id sets of traces and messages read off those
// ranks, so that the planner sorts small numbers and turns them into ids only for its
// results. Internal to the planner's passes.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/planner/destination/planner.hpp"
#include "lib_model/planner/plan.hpp"

namespace lib_model::messaging::destination {

using IdRanks = PreparedFace::IdRanks;

// Each leaf's target ranks (`target_of_leaf`, `targets`) when the leaves' positions
// before sorting, `order[i]` for sorted leaf i, follow their targets strictly ascending.
void rank_targets_in_order(std::span<const RouteLeafCandidate> sorted, std::span<const std::size_t> order,
                           IdRanks& ranks);
// Each leaf's target ranks in general.
void rank_targets(std::span<const RouteLeafCandidate> leaves, IdRanks& ranks);
// Each leaf's destination ranks: by the planner's numbers of them (which follow the
// ids), or, when a leaf's destination has none, by sorting the ids. `numbers` gets each
// leaf's destination number (kNone for a leaf without a destination), or is left empty
// when a leaf's destination has none.
void rank_destinations(const PlannerGroups& groups, std::span<const RouteLeafCandidate> leaves, IdRanks& ranks,
                       std::vector<std::uint32_t>& numbers);

// The sets of targets and destinations of lists of leaves, by their ranks.
class IdSets {
public:
    explicit IdSets(const IdRanks& ranks) : ranks_(ranks) {}

    std::vector<PathPointId> targets(std::span<const std::uint64_t> leaves);
    std::vector<DestinationId> destinations(std::span<const std::uint64_t> leaves);
    // Whether `targets(leaves)` equals `ids` (ascending without repeats), without
    // making the list.
    bool targets_are(std::span<const std::uint64_t> leaves, std::span<const PathPointId> ids);

private:
    // The ranks of the leaves' ids as a set of bits in `bits_`.
    void mark(std::span<const std::uint64_t> leaves, const std::vector<std::uint32_t>& rank_of_leaf,
              std::size_t rank_count);
    template <class Id>
    std::vector<Id> ids(std::span<const std::uint64_t> leaves, const std::vector<std::uint32_t>& rank_of_leaf,
                        const std::vector<Id>& by_rank);

    const IdRanks& ranks_;
    std::vector<std::uint64_t> bits_;
};

// The trace of the given leaves, with their destination and target id sets already worked
// out: the leaf count, the highest priority weight (from `start_weight`) and the least
// distance of those leaves.
RouteAggregationTrace trace_with_ids(std::vector<DestinationId> destinations, std::vector<PathPointId> targets,
                                     std::span<const std::uint64_t> leaf_indices,
                                     std::optional<DestinationNodeRef> display_ref, TraceStage stage,
                                     AggregationReason reason, float start_weight, RouteAggregationTraceDetail detail,
                                     std::span<const RouteLeafCandidate> leaves);
// The trace of the given leaves, their id sets read off the face's ranks.
RouteAggregationTrace trace_for(IdSets& sets, std::span<const std::uint64_t> leaf_indices,
                                std::optional<DestinationNodeRef> display_ref, TraceStage stage,
                                AggregationReason reason, float start_weight, RouteAggregationTraceDetail detail,
                                std::span<const RouteLeafCandidate> leaves);
// The message of a planner item (not yet selected, no override), its id sets read off the
// face's ranks; its covered destinations left empty unless `with_destinations`.
RouteAggregatedMessage message_for(IdSets& sets, const PlannerItem& item, bool with_destinations = true);

}  // namespace lib_model::messaging::destination
