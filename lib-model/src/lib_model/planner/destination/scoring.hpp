#pragma once
// The orders of the destination planner. Each returns less when its first argument comes
// first; 32-bit floats compare by the IEEE 754 total order, ids by their bytes, optional
// node references absent first, then destinations, then groups, each by id.
//
// - `cmp_leaf_candidate`: the leaf order: higher priority weight, shorter distance,
//   destination (absent first), target point.
// - `group_disclosure_order`: greater depth first, fewer destinations, sort key (bytes,
//   a prefix first), group id.
// - `cmp_merge_candidate_scores`: larger reduction, higher weight, larger coverage,
//   shorter distance, greater depth, display reference.
// - `cmp_item_for_retention`: higher weight, more leaves, shorter distance, display
//   reference, first hop.
// - `cmp_item_for_output`: first hop, shorter distance, higher weight, display reference.

#include <compare>

#include "lib_model/planner/destination/planner_types.hpp"
#include "lib_model/planner/route_candidates.hpp"

namespace lib_model::messaging::destination {

[[nodiscard]] std::strong_ordering cmp_leaf_candidate(const RouteLeafCandidate& a, const RouteLeafCandidate& b);
[[nodiscard]] std::strong_ordering group_disclosure_order(const GroupContext& a, const GroupContext& b);
[[nodiscard]] std::strong_ordering cmp_merge_candidate_scores(const MergeCandidateScore& a,
                                                              const MergeCandidateScore& b);
[[nodiscard]] std::strong_ordering cmp_item_for_retention(const PlannerItem& a, const PlannerItem& b);
[[nodiscard]] std::strong_ordering cmp_item_for_output(const PlannerItem& a, const PlannerItem& b);

}  // namespace lib_model::messaging::destination
