#pragma once
// The records of route choices at a decision point and the two orders that rank them.
//
// A `RouteChoiceCandidate` is one route from a decision point through one of its path
// segments (the first hop) to a target point on the same level; its `distance` is the
// first segment's length plus the shortest continuation from the first-hop point to the
// target, in model units. Routes longer than their destination's signing distance, and
// where the decision point keeps only its best route per target every other route to a
// target, are set aside as `RouteChoiceFiltered` with their reason. The diagnostics
// explain, target by target, which route was kept and why the others lost.
//
// Orders. Ids compare by their 16 bytes from the first (the order of their lower-case
// text); 32-bit floats by the IEEE 754 total order (lib_utils/float_order.hpp).
// - `route_choice_candidate_preference(a, b)`: less means a is preferred: higher
//   `first_hop_weight`, then shorter `distance`, then lower `first_hop_segment_id`, then
//   `path` element by element (a prefix first), then lower `first_hop_point_id`.
// - `cmp_route_choice_candidates(a, b)`: `target_point_id` ascending, then preference.

#include <compare>
#include <variant>
#include <vector>

#include "lib_i18n/message_id.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign_msg/route_path.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::routing {

struct RouteChoiceCandidate {
    // The decision point, the first-hop point, ..., the target, in walking order.
    RoutePath path;
    PathPointId decision_point_id;
    PathPointId target_point_id;
    PathSegmentId first_hop_segment_id;
    PathPointId first_hop_point_id;  // the second entry of `path`
    float first_hop_weight = 1.0f;   // the first segment's weight
    float distance = 0.0f;           // model units

    bool operator==(const RouteChoiceCandidate&) const = default;
};

// The alternatives of `RouteChoiceFilterReason`.
namespace filter_reason {

// Longer than the destination's effective signing distance (both in model units).
struct SigningDistance {
    float limit = 0.0f;
    float distance = 0.0f;
    bool operator==(const SigningDistance&) const = default;
};
// Another route to the same target was kept; its weight and distance.
struct KeepBestRoutePerTarget {
    float kept_first_hop_weight = 0.0f;
    float kept_distance = 0.0f;
    bool operator==(const KeepBestRoutePerTarget&) const = default;
};

}  // namespace filter_reason

struct RouteChoiceFilterReason {
    using SigningDistance = filter_reason::SigningDistance;
    using KeepBestRoutePerTarget = filter_reason::KeepBestRoutePerTarget;
    using Kind = std::variant<SigningDistance, KeepBestRoutePerTarget>;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)
    bool operator==(const RouteChoiceFilterReason&) const = default;
};

struct RouteChoiceFiltered {
    RouteChoiceCandidate candidate;
    RouteChoiceFilterReason reason;
    bool operator==(const RouteChoiceFiltered&) const = default;
};

// The routes of one decision point: those kept and those set aside.
struct RouteChoiceAvailability {
    std::vector<RouteChoiceCandidate> candidates;
    std::vector<RouteChoiceFiltered> filtered;
    bool operator==(const RouteChoiceAvailability&) const = default;
};

// Why a kept route lost against the accepted route of its target.
// The alternatives of `RouteChoiceRejectReason`.
namespace reject_reason {

struct FirstHopWeight {
    float accepted_weight = 0.0f;
    float rejected_weight = 0.0f;
    bool operator==(const FirstHopWeight&) const = default;
};
struct EqualWeightDistance {
    float weight = 0.0f;
    float accepted_distance = 0.0f;
    float rejected_distance = 0.0f;
    bool operator==(const EqualWeightDistance&) const = default;
};
struct DeterministicTieBreak {
    PathSegmentId accepted_first_hop_segment_id;
    PathSegmentId rejected_first_hop_segment_id;
    bool operator==(const DeterministicTieBreak&) const = default;
};

}  // namespace reject_reason

struct RouteChoiceRejectReason {
    using FirstHopWeight = reject_reason::FirstHopWeight;
    using EqualWeightDistance = reject_reason::EqualWeightDistance;
    using DeterministicTieBreak = reject_reason::DeterministicTieBreak;
    using Kind = std::variant<FirstHopWeight, EqualWeightDistance, DeterministicTieBreak>;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)
    bool operator==(const RouteChoiceRejectReason&) const = default;
};

struct RouteChoiceRejected {
    RouteChoiceCandidate candidate;
    RouteChoiceRejectReason reason;
    bool operator==(const RouteChoiceRejected&) const = default;
};

// The routes of one decision point to one target.
struct RouteChoiceDiagnostics {
    PathPointId decision_point_id;
    PathPointId target_point_id;
    RouteChoiceCandidate accepted;              // the best kept route
    std::vector<RouteChoiceRejected> rejected;  // the other kept routes, best first
    std::vector<RouteChoiceFiltered> filtered;  // the routes set aside, best first
    bool operator==(const RouteChoiceDiagnostics&) const = default;
};

[[nodiscard]] std::strong_ordering route_choice_candidate_preference(const RouteChoiceCandidate& a,
                                                                    const RouteChoiceCandidate& b);
[[nodiscard]] std::strong_ordering cmp_route_choice_candidates(const RouteChoiceCandidate& a,
                                                              const RouteChoiceCandidate& b);

// The overlays' texts for the reasons: "overlay-route-signing-distance",
// "overlay-route-best", "overlay-route-weight", "overlay-route-distance",
// "overlay-route-ties".
[[nodiscard]] lib_i18n::MessageId message_id(const RouteChoiceFilterReason& reason);
[[nodiscard]] lib_i18n::MessageId message_id(const RouteChoiceRejectReason& reason);

}  // namespace lib_model::routing
