#pragma once
// The row functions of the inspection overlays: a stored sign message matched against
// the final route-aggregation plan of its face, the plan's traces and the route
// choice of the sign's decision point, as a `SignOverlayRow` (overlay_data.hpp).
//
// Pure readers of the model (the caller holds its read lock). A missing sign gives no
// row; a plan, trace or diagnostics entry that cannot be had leaves its fields empty.
//
// Matching: only direction and navigation messages match a planned message; a shown
// message is looked for among the plan's retained messages, a hidden one among its
// overflow. A planned message matches when it covers the message's target point (or
// the given target), names the same destination reference and, for a direction
// message, has its direction; of the matches the one nearest in distance wins (the
// earlier on a tie).

#include <optional>
#include <vector>

#include "lib_gui/pathnet/overlay_data.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::pathnet::inspection {

using lib_model::messaging::RouteAggregatedMessage;
using lib_model::messaging::RouteAggregationPlan;
using lib_model::messaging::RouteAggregationTrace;

std::optional<RouteAggregatedMessage> matching_aggregation_message(const lib_model::sign_msg::SignMsgType& message,
                                                                   const RouteAggregationPlan& plan);
std::optional<RouteAggregatedMessage> matching_aggregation_message_for_target(
    const lib_model::sign_msg::SignMsgType& message, const RouteAggregationPlan& plan,
    const lib_model::PathPointId& target);

// Exact traces (same reference and covered lists), then the enclosing group traces
// (partial coverage, first-hop conflict, ambiguity) containing every covered id,
// closest group first.
std::vector<RouteAggregationTrace> matching_aggregation_traces(const RouteAggregatedMessage& aggregated,
                                                               const RouteAggregationPlan& plan);

// The route to draw: the best plan candidate for the covered targets, first with the
// first hop and direction required, then relaxing each; else a direction message's
// own path.
std::optional<std::vector<lib_model::PathPointId>> overlay_path_for_msg(
    const lib_model::sign_msg::SignMsgType& message, const RouteAggregationPlan* plan,
    const RouteAggregatedMessage* aggregated);

bool sign_message_points_to_target(const lib_model::model::Model& model, const lib_model::sign_msg::SignMsgType& message,
                                   const lib_model::PathPointId& target,
                                   const std::optional<RouteAggregatedMessage>& matched);

SignOverlayRow sign_overlay_row_from_msg(const lib_model::model::Model& model,
                                         const lib_model::sign_msg::SignMsgType& message, bool fingerpost,
                                         std::optional<std::vector<lib_model::PathPointId>> path,
                                         std::optional<RouteAggregatedMessage> aggregated,
                                         std::vector<RouteAggregationTrace> traces,
                                         std::optional<RouteAggregationTelemetry> telemetry,
                                         std::optional<lib_model::routing::RouteChoiceDiagnostics> route_choice);

}  // namespace lib_gui::pathnet::inspection
