/*
 * Ranks routes and names the texts for the reasons they lose. Both orders go field by field, and
 * the first field that differs decides; the one that starts with the target calls the other for
 * routes to one target. Each `message_id` picks its text by the alternative the reason holds,
 * whatever numbers that alternative carries.
 */
#include "lib_model/routing/route_choice.hpp"

#include <algorithm>

#include "lib_utils/float_order.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::routing {

using lib_utils::float_total_cmp;

std::strong_ordering route_choice_candidate_preference(const RouteChoiceCandidate& a, const RouteChoiceCandidate& b) {
    // The operands are swapped so that the heavier weight comes first: for weights 2.0 in a and
    // 1.0 in b, 1.0 is compared with 2.0, which is less, so a is preferred.
    if (const auto c = float_total_cmp(b.first_hop_weight, a.first_hop_weight); c != 0) return c;
    if (const auto c = float_total_cmp(a.distance, b.distance); c != 0) return c;
    if (const auto c = a.first_hop_segment_id <=> b.first_hop_segment_id; c != 0) return c;
    if (const auto c = a.path <=> b.path; c != 0) return c;
    return a.first_hop_point_id <=> b.first_hop_point_id;
}

std::strong_ordering cmp_route_choice_candidates(const RouteChoiceCandidate& a, const RouteChoiceCandidate& b) {
    // Sorting by this puts the routes of one target side by side, best first, which is what lets
    // callers handle them in runs.
    if (const auto c = a.target_point_id <=> b.target_point_id; c != 0) return c;
    return route_choice_candidate_preference(a, b);
}

lib_i18n::MessageId message_id(const RouteChoiceFilterReason& reason) {
    return std::visit(lib_utils::overloaded{
                          [](const RouteChoiceFilterReason::SigningDistance&) -> lib_i18n::MessageId {
                              return "overlay-route-signing-distance";
                          },
                          [](const RouteChoiceFilterReason::KeepBestRoutePerTarget&) -> lib_i18n::MessageId {
                              return "overlay-route-best";
                          },
                      },
                      reason.kind);
}

lib_i18n::MessageId message_id(const RouteChoiceRejectReason& reason) {
    return std::visit(lib_utils::overloaded{
                          [](const RouteChoiceRejectReason::FirstHopWeight&) -> lib_i18n::MessageId {
                              return "overlay-route-weight";
                          },
                          [](const RouteChoiceRejectReason::EqualWeightDistance&) -> lib_i18n::MessageId {
                              return "overlay-route-distance";
                          },
                          [](const RouteChoiceRejectReason::DeterministicTieBreak&) -> lib_i18n::MessageId {
                              return "overlay-route-ties";
                          },
                      },
                      reason.kind);
}

}  // namespace lib_model::routing
