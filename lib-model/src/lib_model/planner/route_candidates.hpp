#pragma once
// The routes a sign face takes, as the destination planner consumes them.
//
// `ResolvedRouteCandidate`: a route of the face's decision point that the face accepted:
// the route's seven fields unchanged, plus the priority weight of its destination, the
// destination bound to its target and the direction of its first hop as seen from the
// face (Forward, Left, Right or Backward).
//
// `RouteLeafCandidate`: one destination leaf of the planner, made from a resolved route;
// its `first_hop_point_id` is the second entry of the path.
//
// `RouteLeafCandidate::cmp_for_representative(a, b)`: less means a represents a group of
// leaves better: higher `priority_weight`, shorter `distance` (IEEE total order), then
// `first_hop_point_id`, `target_point_id`, `destination_id` (absent first) ascending,
// then `path` element by element. `direction` is not compared.

#include <compare>
#include <optional>

#include "lib_model/keys.hpp"
#include "lib_model/routing/route_choice.hpp"
#include "lib_model/sign_msg/route_path.hpp"
#include "lib_model/sign/sign_type/enums.hpp"

namespace lib_model::messaging {

using routing::RoutePath;
using sign::sign_type::enums::Direction;

struct ResolvedRouteCandidate {
    RoutePath path;
    PathPointId decision_point_id;
    PathPointId target_point_id;
    PathSegmentId first_hop_segment_id;
    PathPointId first_hop_point_id;
    float first_hop_weight = 1.0f;
    float distance = 0.0f;
    float priority_weight = 1.0f;
    std::optional<DestinationId> destination_id;
    Direction direction = Direction::Forward;

    // The route as the decision point offered it.
    static ResolvedRouteCandidate from_route(const routing::RouteChoiceCandidate& route, float priority_weight,
                                             std::optional<DestinationId> destination_id, Direction direction);
    bool operator==(const ResolvedRouteCandidate&) const = default;
};

// The route order of the decision point (`route_choice_candidate_preference`) on the
// route fields of two resolved candidates.
[[nodiscard]] std::strong_ordering route_choice_candidate_preference(const ResolvedRouteCandidate& a,
                                                                    const ResolvedRouteCandidate& b);

struct RouteLeafCandidate {
    RoutePath path;
    PathPointId target_point_id;
    PathPointId first_hop_point_id;
    float distance = 0.0f;
    float priority_weight = 1.0f;
    std::optional<DestinationId> destination_id;
    std::optional<Direction> direction;

    [[nodiscard]] static std::strong_ordering cmp_for_representative(const RouteLeafCandidate& a,
                                                                     const RouteLeafCandidate& b);
    bool operator==(const RouteLeafCandidate&) const = default;
};

}  // namespace lib_model::messaging
