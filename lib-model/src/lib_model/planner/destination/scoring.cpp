/*
 * Ranks leaves, groups, merge candidates and planned items by comparing one key after another and
 * returning at the first that differs. Swapped operands (b before a) make a key descending, the
 * plain order makes it ascending. Floats go through `float_total_cmp`, since the built-in `<=>` on
 * floats gives only a partial order, which cannot be returned as `strong_ordering`. The functions
 * share no state.
 */
#include "lib_model/planner/destination/scoring.hpp"

#include "lib_utils/float_order.hpp"

namespace lib_model::messaging::destination {

using lib_utils::float_total_cmp;

std::strong_ordering cmp_leaf_candidate(const RouteLeafCandidate& a, const RouteLeafCandidate& b) {
    if (const auto c = float_total_cmp(b.priority_weight, a.priority_weight); c != 0) return c;
    if (const auto c = float_total_cmp(a.distance, b.distance); c != 0) return c;
    // Paths, first hops and directions are not compared, so two leaves can tie here and still
    // differ under `==`.
    if (const auto c = a.destination_id <=> b.destination_id; c != 0) return c;
    return a.target_point_id <=> b.target_point_id;
}

std::strong_ordering group_disclosure_order(const GroupContext& a, const GroupContext& b) {
    if (const auto c = b.depth <=> a.depth; c != 0) return c;
    if (const auto c = a.destination_count <=> b.destination_count; c != 0) return c;
    if (const auto c = a.sort_key <=> b.sort_key; c != 0) return c;
    return a.group_id <=> b.group_id;
}

std::strong_ordering cmp_merge_candidate_scores(const MergeCandidateScore& a, const MergeCandidateScore& b) {
    // Reduction outranks weight: a merge with reduction 3 and weight 1.0 comes before one with
    // reduction 2 and weight 5.0.
    if (const auto c = b.reduction <=> a.reduction; c != 0) return c;
    if (const auto c = float_total_cmp(b.priority_weight, a.priority_weight); c != 0) return c;
    if (const auto c = b.coverage <=> a.coverage; c != 0) return c;
    if (const auto c = float_total_cmp(a.distance, b.distance); c != 0) return c;
    if (const auto c = b.depth <=> a.depth; c != 0) return c;
    return a.display_ref <=> b.display_ref;
}

std::strong_ordering cmp_item_for_retention(const PlannerItem& a, const PlannerItem& b) {
    if (const auto c = float_total_cmp(b.priority_weight, a.priority_weight); c != 0) return c;
    // With equal weights, 3 leaves against 2 compares 2 <=> 3, which is less, so a comes first.
    if (const auto c = b.leaf_indices.size() <=> a.leaf_indices.size(); c != 0) return c;
    if (const auto c = float_total_cmp(a.distance, b.distance); c != 0) return c;
    if (const auto c = a.display_ref <=> b.display_ref; c != 0) return c;
    return a.first_hop_point_id <=> b.first_hop_point_id;
}

std::strong_ordering cmp_item_for_output(const PlannerItem& a, const PlannerItem& b) {
    // Leading with the first hop keeps items that share one adjacent after sorting; distance then
    // outranks weight, the reverse of the retention order.
    if (const auto c = a.first_hop_point_id <=> b.first_hop_point_id; c != 0) return c;
    if (const auto c = float_total_cmp(a.distance, b.distance); c != 0) return c;
    if (const auto c = float_total_cmp(b.priority_weight, a.priority_weight); c != 0) return c;
    return a.display_ref <=> b.display_ref;
}

}  // namespace lib_model::messaging::destination
