#pragma once
// Building the rows the plan's overlays explain messages with: each stored sign message
// is set beside what its face's final route-aggregation plan, that plan's traces and
// the route choice at the sign's decision point say of it (`SignOverlayRow`,
// overlay_data.hpp).
//
// These only read the model (the caller holds its read lock). A missing sign gives no
// row; a plan, trace or diagnostics entry that cannot be had leaves its fields empty.
//
// Matching: only direction and navigation messages match a planned message; a shown
// message is looked for among the plan's retained messages, a hidden one among its
// overflow. A planned message matches when it covers the message's target point (or
// the given target), names the same destination reference and, for a direction
// message, has its direction; of the matches the one nearest in distance wins (the
// earlier on a tie).
//
// Whole signs: `build_overlay_face_context` gathers what the rows of one sign share
// (faces in display order, face labels, each face's final plan); the viewport's
// overlays (`build_sign_overlay_data`, `build_target_message_overlay_data`) match
// once per sign and face and assemble the rows with `sign_overlay_row_from_msg` (the
// target overlay shares the decision points of its level out to a pool of threads,
// each planning its points' signs in one planning context, plans a sign only when one
// of its routed messages needs a plan, and orders a face only when two or more of its
// messages lead to the target);
// `build_sign_overlay_row` explains one stored message on its own (the sign
// inspector's tooltip), building its sign's context afresh.

#include <cstddef>
#include <optional>
#include <vector>

#include "lib_gui/views/inspection/overlay_data.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::views::inspection {

// The sign's faces sorted for display (by `sign_face_sort_key` of the type, face index
// and label, stably, when the type exists and the sign has two or more faces), each
// face's label (its non-empty suffix, else "Face"), whether its type is a fingerpost,
// and the final plan of every face (none for an identification sign; a failure to
// plan leaves the map empty). None when the sign does not exist.
[[nodiscard]] std::optional<OverlayFaceContext> build_overlay_face_context(const lib_model::model::Model& model,
                                                                           const lib_model::SignKey& sign);

// The full row of one stored message; none when its sign does not exist.
[[nodiscard]] std::optional<SignOverlayRow> build_sign_overlay_row(const lib_model::model::Model& model,
                                                                   const lib_model::sign_msg::SignMsgType& message);

// The threads a target overlay is built on unless told: the machine's, at most 8.
[[nodiscard]] std::size_t target_message_overlay_threads();

// The threads a target overlay of `level` is built on when `threads` are offered: one
// per four decision points that have a sign with a routed message (only those are
// planned; the others cost a scan of their messages), at least one (the caller's), at
// most `threads`. A level without such signs is built on the caller's thread alone.
[[nodiscard]] std::size_t target_message_overlay_workers(const lib_model::model::Model& model,
                                                         const lib_model::LevelKey& level, std::size_t threads);

// The sign overlay of `sign`: its display code, one section per face in the context's
// order with the face's messages in display order (hidden ones after the shown), the
// rows matched against the face's plan and the decision point's route choices. A face
// whose messages cannot be ordered is left out (warning "Unable to order sign-overlay
// messages: {}"); a face without rows gets no section. None when the sign, its display
// code or its face context cannot be had.
[[nodiscard]] std::optional<SignOverlayData> build_sign_overlay_data(const lib_model::model::Model& model,
                                                                     const lib_model::SignKey& sign);

// The signs of `level` whose messages lead to `target` (`sign_message_points_to_target`
// with the plan's message for that target), each with only those rows, grouped by face;
// the rows' route is the accepted route of the decision point's choice for the target,
// else a direction message's own path. Signs sorted by display code, byte-wise,
// stably. None when the target point cannot be found or lies on another level.
// The signs' decision points are shared out to the threads
// `target_message_overlay_workers` gives, each with its own planning context; the
// result does not depend on the count.
[[nodiscard]] std::optional<TargetMessageOverlayData> build_target_message_overlay_data(
    const lib_model::model::Model& model, const lib_model::LevelKey& level, const lib_model::PathPointId& target,
    bool pinned, std::size_t threads = target_message_overlay_threads());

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

}  // namespace lib_gui::views::inspection
