#pragma once
// Aggregation plans per sign: one `RouteAggregationPlan` per face of a sign, from the
// routes of its decision point.
//
// Policy of a face (`route_disclosure_policy_for_signface`, with `extension_steps` s):
// `expand_on_ambiguity` unless the sign is a navigation sign, mixed first-hop merges
// forbidden on direction signs, the project's default group disclosure distance in
// model units, and the capacity: a fingerpost face's per-direction limit (0 without a
// fingerpost configuration); another face's min(max, initial + s × step) (saturating);
// either minus the face's shown manual messages, floored at 0. No sign type: no
// capacity. A face index beyond the type's faces or a type face without a capacity: no
// capacity, logged at debug level ("Missing message capacity for non-fingerpost sign
// face {}; capacity packaging disabled for this aggregation plan"; a debug record
// because it is an expected state of a project, not something the user must act on
// after every regeneration).
//
// A face's final plan is planned with s = 0; while messages overflow and the type face
// has a capacity with a non-zero step (never on a fingerpost), it is planned again with
// s = 1, 2, ... as long as the capacity still grows. Each step plans from the same
// routes; the disclosure pass is shared by the steps (it does not depend on the
// capacity), so each step costs only the capacity rounds.
//
// Every face of a sign learns, per destination group, the targets the whole sign reaches
// (`required_target_point_ids_by_group_for_sign`); direction signs of a decision point
// whose guard is set learn the groups their routes reach by two or more first hops
// (`conflicting_first_hop_ids_by_group_for_direction_signs`); a fingerpost's plans are
// then held to its sign-wide limit (lib_model/generation/auto_select.hpp).
//
// A sign not standing at a decision point gets one empty plan per face. Direction signs
// are always planned together with the other direction signs of their decision point.
// Signs at a point are taken in ascending key order.
//
// Errors: "Unable to get sign for key {}", "Unable to get final aggregation plans for
// sign {}", "Unable to get direction sign for key {}" (each with the key's debug form),
// and those of the path point lookups, route choices and route candidates, unchanged.

#include <cstdint>
#include <span>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/planner/destination/planner.hpp"
#include "lib_model/planner/plan.hpp"
#include "lib_model/generation/resolve_routes.hpp"
#include "lib_model/routing/route_choice.hpp"
#include "lib_model/sign/sign.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_model::model::sign_messages {

class GenerationContext;

using messaging::RouteAggregationPlan;
using messaging::RouteDisclosurePolicy;
using messaging::destination::GroupPointMap;

// The plans of one sign of a decision point, one per face in face order.
struct SignPlans {
    SignKey key;
    sign::Sign sign;  // a copy
    std::vector<RouteAggregationPlan> plans;
    bool operator==(const SignPlans&) const = default;
};

// "_final" in the names below marks the plan a face will carry: its disclosure policy is
// derived from the sign and its face (`route_disclosure_policy_for_signface`), not handed in
// by the caller, and the targets each group must keep across the sign's faces and the first
// hops of sibling signs are applied with it. Planning with a policy of the caller's choosing
// was an earlier, provisional step that no longer exists; the suffix stays because the
// generation runs and the inspection overlays call these functions by these names.

// The sign's plans, one per face in face order, before the selection overrides (what the
// inspection overlays show).
[[nodiscard]] lib_utils::Result<std::vector<RouteAggregationPlan>> route_aggregation_plans_for_sign_final(
    GenerationContext& context, const SignKey& key);
[[nodiscard]] lib_utils::Result<std::vector<RouteAggregationPlan>> route_aggregation_plans_for_sign_final(
    const Model& model, const SignKey& key);

// A sign's own plans from its decision point's kept routes (no sibling conflicts).
[[nodiscard]] lib_utils::Result<std::vector<RouteAggregationPlan>>
route_aggregation_plans_for_sign_final_from_available_candidates(GenerationContext& context, const SignKey& key,
                                                                 std::span<const RouteChoiceCandidate> candidates,
                                                                 const sign::Sign& sign,
                                                                 lib_geometry::Pos2 decision_point_position);

// The plans of every direction sign at the decision point, in ascending key order.
[[nodiscard]] lib_utils::Result<std::vector<SignPlans>>
route_aggregation_plans_for_direction_signs_at_decision_point_from_available_candidates(
    GenerationContext& context, const PathPointId& decision_point, std::span<const RouteChoiceCandidate> candidates,
    lib_geometry::Pos2 decision_point_position);

// Every sign standing at the point (the node index), in ascending key order, with its
// plans after the users' selection overrides (auto_select.hpp): the direction signs
// planned together, every other sign on its own, all from one computation of the
// point's route choices. This is the planning a generation run does per decision point;
// a point that is not a decision point yields an empty list.
[[nodiscard]] lib_utils::Result<std::vector<SignPlans>> route_aggregation_plans_for_signs_at_decision_point(
    GenerationContext& context, graph::NodeIndex decision_point);

// The two below take the faces' routes over: each face's plan holds its routes' paths
// (its leaves), and the routes are left without them.
[[nodiscard]] lib_utils::Result<std::vector<RouteAggregationPlan>> route_aggregation_plans_for_sign_final_from_face_candidates(
    GenerationContext& context, const SignKey& key, const sign::Sign& sign, std::span<FaceCandidates> faces,
    const GroupPointMap& sibling_first_hops_by_group);

[[nodiscard]] lib_utils::Result<RouteAggregationPlan>
route_aggregation_plan_for_signface_from_resolved_route_candidates_final(
    GenerationContext& context, const SignFaceRef& face, const sign::Sign& sign,
    std::span<ResolvedRouteCandidate> resolved, const GroupPointMap& required_targets_by_group,
    const GroupPointMap& sibling_first_hops_by_group);

[[nodiscard]] RouteDisclosurePolicy route_disclosure_policy_for_signface(GenerationContext& context,
                                                                       const SignFaceRef& face, const sign::Sign& sign,
                                                                       std::uint64_t extension_steps);

[[nodiscard]] GroupPointMap required_target_point_ids_by_group_for_sign(GenerationContext& context,
                                                                        std::span<const FaceCandidates> faces);

// Per direction sign (its key), its faces' routes.
using SignFaceCandidates = std::pair<SignKey, std::vector<FaceCandidates>>;
[[nodiscard]] GroupPointMap conflicting_first_hop_ids_by_group_for_direction_signs(
    GenerationContext& context, std::span<const SignFaceCandidates> signs);

}  // namespace lib_model::model::sign_messages
