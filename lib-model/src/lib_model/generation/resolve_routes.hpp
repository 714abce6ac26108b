#pragma once
// Route candidates per sign face: which routes of a decision point each face of a sign
// standing there takes.
//
// A face takes a route (one with at least two path points) when:
// - direction sign of a fingerpost type: the first hop's sector on the sign (the sign's
//   rotation alone) is the face's index;
// - other direction sign: the face's acceptable directions hold the first hop's
//   direction as seen from the face (sign rotation + the face's relative rotation);
// - navigation and identification signs: always.
// A taken route whose target has no bound destination is skipped; the others become
// `ResolvedRouteCandidate`s with that direction and the destination's priority weight
// (lib_model/model/sign_messages/effective_weight.hpp).
// Each face then keeps one route per target, the preferred one (sorted by target, then
// `route_choice_candidate_preference`). On a fingerpost type (any category) each target
// stays on one face only: the face of its preferred route, the lower face index on a
// tie, then the earlier face.
//
// Errors: "Unable to get signtype for SignFace key {}" (the face's debug form), "SignType
// face index {} not found", the point lookups' errors ("PathPoint with id {} not
// found", "No weight for pathpoint {} found.") and the direction's ("Angle {} between
// the signface and pathsegment is not within the range [0;2*PI]").
//
// Representative leaf of an aggregated message: among the leaves whose target the
// message covers, the best by `cmp_for_representative` that leaves by the message's
// first hop, or else the best of all of them (the earliest on a tie); none without one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/planner/plan.hpp"
#include "lib_model/planner/route_candidates.hpp"
#include "lib_model/planner/spare_lists.hpp"
#include "lib_model/routing/route_choice.hpp"
#include "lib_model/sign/sign.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_model::model::sign_messages {

class GenerationContext;

using messaging::ResolvedRouteCandidate;
using messaging::RouteLeafCandidate;
using routing::RouteChoiceCandidate;

// The routes of one face with the face.
using FaceCandidates = std::pair<SignFaceRef, std::vector<ResolvedRouteCandidate>>;

// One `SignFaceRef` per face of the sign, in face order.
[[nodiscard]] std::vector<SignFaceRef> sign_face_refs(const SignKey& key, const sign::Sign& sign);

// Every face of the sign (`key` names it), in face order.
[[nodiscard]] lib_utils::Result<std::vector<FaceCandidates>> resolved_route_candidates_for_sign_from_available_candidates(
    GenerationContext& context, const SignKey& key, std::span<const RouteChoiceCandidate> candidates,
    const sign::Sign& sign, lib_geometry::Pos2 decision_point_position);

[[nodiscard]] std::vector<RouteLeafCandidate> route_leaf_candidates_from_resolved(
    std::span<const ResolvedRouteCandidate> resolved);
// The same, the paths taken over from the routes (which are left without them).
[[nodiscard]] std::vector<RouteLeafCandidate> route_leaf_candidates_taken_from_resolved(
    std::span<ResolvedRouteCandidate> resolved);

// The representative leaf of `message` among `leaves`, or nullptr.
[[nodiscard]] const RouteLeafCandidate* representative_leaf_candidate_for_aggregated(
    std::span<const RouteLeafCandidate> leaves, const messaging::RouteAggregatedMessage& message);

// The same for many messages of one plan: the leaves indexed by target once.
class RepresentativeLeaves {
public:
    explicit RepresentativeLeaves(std::span<const RouteLeafCandidate> leaves);
    [[nodiscard]] const RouteLeafCandidate* find(const messaging::RouteAggregatedMessage& message) const;

private:
    // A leaf's target as two numbers in the target's order, with the leaf's place.
    struct ByTarget {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        std::size_t leaf = 0;
    };
    std::span<const RouteLeafCandidate> leaves_;
    // Ascending by target, then place; a spare list of this thread, given back when the
    // index goes.
    messaging::SpareList<ByTarget, RepresentativeLeaves> by_target_;
};

}  // namespace lib_model::model::sign_messages
