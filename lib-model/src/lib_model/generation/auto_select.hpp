#pragma once
// Automatic selection and message capacity beyond one face's planning.
//
// Sign-wide fingerpost limit (`enforce_fingerpost_signwide_capacity`): for a fingerpost
// type with a configuration, when its arms' planned messages exceed `max_msg_per_sign`
// minus the sign's shown manual messages (floored at 0), the best messages by
// `cmp_fingerpost_message_for_sign_capacity` (then plan order) stay and every other one
// moves, as a `Capacity` message with a sign-wide `CapacityOverflow` trace, to the front
// of its plan's overflow list; the cutoff describes the last kept message (the first
// dropped one when nothing may stay). Every plan's counts are then rewritten.
//
// Overrides (`apply_auto_selection_overrides_for_sign`): every message is reset
// (`auto_selected` = it was planned to show; no override, no linked flag); a message
// inherits the override of the current automatic message of its face that stands for
// the same route (`auto_mark_override_for_aggregated`: same target as its
// representative leaf and the same direction, or a navigation or identification
// message when it has no direction). Where a face has overrides, forced-on messages
// take its slots first, then those without override, in capacity order; forced-off ones
// overflow; a message that lost its slot to a forced-on one carries the linked flag. A
// fingerpost then applies the same across its arms, within each arm's slots and the
// sign's total. A plan without any override stays exactly as planned.
//
// Orders (less = better):
// - `cmp_aggregated_for_capacity`: higher weight, more covered targets, shorter
//   distance, display reference (absent, destinations, groups, by id), first hop,
//   covered targets element by element;
// - `cmp_fingerpost_message_for_sign_capacity`: the same, then the smaller face index.
//
// Nothing here fails; only the plans handed in change.

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/planner/plan.hpp"
#include "lib_model/sign/sign.hpp"

namespace lib_model::model::sign_messages {

class GenerationContext;
class RepresentativeLeaves;

using messaging::RouteAggregatedMessage;
using messaging::RouteAggregationPlan;

void enforce_fingerpost_signwide_capacity(GenerationContext& context, const SignKey& key, const sign::Sign& sign,
                                          std::vector<RouteAggregationPlan>& plans);
void apply_auto_selection_overrides_for_sign(GenerationContext& context, const sign::Sign& sign,
                                             std::vector<RouteAggregationPlan>& plans);
// The same with each plan's leaves already indexed (`leaves[i]` for `plans[i]`, or empty).
void apply_auto_selection_overrides_for_sign(GenerationContext& context, const sign::Sign& sign,
                                             std::vector<RouteAggregationPlan>& plans,
                                             std::span<const RepresentativeLeaves> leaves);
[[nodiscard]] std::optional<bool> auto_mark_override_for_aggregated(GenerationContext& context,
                                                                    const RouteAggregationPlan& plan,
                                                                    const RouteAggregatedMessage& message);
[[nodiscard]] std::strong_ordering cmp_aggregated_for_capacity(const RouteAggregatedMessage& a,
                                                               const RouteAggregatedMessage& b);
[[nodiscard]] std::strong_ordering cmp_fingerpost_message_for_sign_capacity(std::uint8_t face_a,
                                                                            const RouteAggregatedMessage& a,
                                                                            std::uint8_t face_b,
                                                                            const RouteAggregatedMessage& b);
void rebuild_plan_counts(RouteAggregationPlan& plan);

}  // namespace lib_model::model::sign_messages
