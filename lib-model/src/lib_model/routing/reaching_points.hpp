#pragma once
// The decision points whose route choices (lib_model/routing/route_choices.hpp) can hold
// a route to some given target points, each within a distance of its own: where a
// change that concerns only the routes to those targets can make a difference.
//
// A decision point's route to a target leaves over one of its segments to a first-hop
// point and goes on from there, never leaving the target's level, to the target; it is
// set aside when it is longer than the target's signing limit. So a target with a limit
// reaches the decision points of its level whose least distance to it along the
// level's segments is within the limit, and a target without one every decision point
// of its level connected to it. The distances are summed in double precision and
// compared with the limit raised by a margin that covers the rounding of the route
// search's float sums along any path of the graph (four times the float unit roundoff
// per point of the graph, at least a ten-thousandth). A segment whose length is not a
// number is never walked (the route search steps over none), but as a decision point's
// first segment it gives routes no limit sets aside: such a decision point is reached
// when the point at the segment's other end is connected to the target at all. A
// decision point on another level joined to the target by a segment has the target
// itself as a first hop: it is reached when that segment is no longer than the limit,
// compared as the route search compares it (or when its length is not a number).
//
// Every decision point that holds a route to one of the targets within that target's
// limit is among the result; a few more may be (no route is built, only distances are
// bounded). None when the walk within a limit meets a segment of negative length,
// whose distances no such bound holds. A target that is not a target point of the
// graph reaches nothing.

#include <optional>
#include <span>
#include <vector>

#include "lib_model/graph/index.hpp"
#include "lib_model/path/path_graph.hpp"

namespace lib_model::routing {

struct TargetReach {
    graph::NodeIndex target;
    std::optional<float> limit;  // model units; none: any distance
};

// The decision points reached (see the banner), ascending by node index.
[[nodiscard]] std::optional<std::vector<graph::NodeIndex>> decision_points_reaching(
    const path::PathGraph& paths, std::span<const TargetReach> targets);

}  // namespace lib_model::routing
