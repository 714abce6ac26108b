#pragma once
// Forward declarations of the route-choice and plan records (defined in
// lib_model/routing/route_choice.hpp and lib_model/messaging/plan.hpp), for headers that
// only name them, such as the model's.

namespace lib_model::routing {
struct RouteChoiceAvailability;
struct RouteChoiceCandidate;
struct RouteChoiceDiagnostics;
}  // namespace lib_model::routing

namespace lib_model::messaging {
struct RouteAggregationPlan;
}  // namespace lib_model::messaging
