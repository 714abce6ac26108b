/*
 * Copies an offered route into a resolved candidate and defines two preference orders. One ranks
 * routes by their first-hop weight, the other ranks leaves by the priority weight of their
 * destination. In both, less means preferred, and the later keys only break ties.
 */
#include "lib_model/planner/route_candidates.hpp"

#include "lib_utils/float_order.hpp"

namespace lib_model::messaging {

using lib_utils::float_total_cmp;

ResolvedRouteCandidate ResolvedRouteCandidate::from_route(const routing::RouteChoiceCandidate& route,
                                                          float priority_weight,
                                                          std::optional<DestinationId> destination_id,
                                                          Direction direction) {
    // The values are matched to the members by position, so this list must follow the declaration
    // order. `first_hop_weight`, `distance` and `priority_weight` are neighbouring floats:
    // swapping two of them would still compile.
    return {route.path,
            route.decision_point_id,
            route.target_point_id,
            route.first_hop_segment_id,
            route.first_hop_point_id,
            route.first_hop_weight,
            route.distance,
            priority_weight,
            destination_id,
            direction};
}

std::strong_ordering route_choice_candidate_preference(const ResolvedRouteCandidate& a,
                                                       const ResolvedRouteCandidate& b) {
    // A heavier first hop wins even over a shorter route: weight 2.0 at distance 50 comes before
    // weight 1.0 at distance 10.
    if (const auto c = float_total_cmp(b.first_hop_weight, a.first_hop_weight); c != 0) return c;
    if (const auto c = float_total_cmp(a.distance, b.distance); c != 0) return c;
    if (const auto c = a.first_hop_segment_id <=> b.first_hop_segment_id; c != 0) return c;
    if (const auto c = a.path <=> b.path; c != 0) return c;
    // Target, priority weight, destination and direction are left out, so a tie does not imply
    // `==`.
    return a.first_hop_point_id <=> b.first_hop_point_id;
}

std::strong_ordering RouteLeafCandidate::cmp_for_representative(const RouteLeafCandidate& a,
                                                                const RouteLeafCandidate& b) {
    if (const auto c = float_total_cmp(b.priority_weight, a.priority_weight); c != 0) return c;
    if (const auto c = float_total_cmp(a.distance, b.distance); c != 0) return c;
    if (const auto c = a.first_hop_point_id <=> b.first_hop_point_id; c != 0) return c;
    if (const auto c = a.target_point_id <=> b.target_point_id; c != 0) return c;
    if (const auto c = a.destination_id <=> b.destination_id; c != 0) return c;
    return a.path <=> b.path;
}

}  // namespace lib_model::messaging
