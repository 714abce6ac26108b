// The model's route-choice and planning queries, each over a context built for the call.

#include "lib_model/model/model.hpp"
#include "lib_model/planner/plan.hpp"
#include "lib_model/routing/route_choice.hpp"
#include "lib_model/generation/aggregate.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_model/generation/resolve_routes.hpp"
#include "lib_model/routing/route_choices.hpp"

namespace lib_model::model {

// The point is given by its graph index; a failure comes back in the result, not as an empty
// availability.
lib_utils::Result<routing::RouteChoiceAvailability> Model::route_choice_availability_for_dp(
    graph::NodeIndex index) const {
    return routing::route_choice_availability_for_dp(*this, index);
}

lib_utils::Result<routing::RouteChoiceAvailability> Model::available_route_choice_availability_for_dp(
    graph::NodeIndex index) const {
    return routing::available_route_choice_availability_for_dp(*this, index);
}

lib_utils::Result<std::vector<routing::RouteChoiceCandidate>> Model::available_route_choice_candidates_for_dp(
    graph::NodeIndex index) const {
    return routing::available_route_choice_candidates_for_dp(*this, index);
}

// The value is in the model's length unit, so it cannot be compared directly with settings kept in
// metres, such as `default_signing_distance_m`. Absent is a different answer from 0, and callers
// must test for it.
std::optional<float> Model::effective_destination_signing_distance_in_model_units(
    const DestinationId& destination) const {
    return routing::effective_destination_signing_distance_in_model_units(*this, destination);
}

// Takes the point's id where the queries above take its graph index.
lib_utils::Result<std::vector<routing::RouteChoiceDiagnostics>> Model::route_choice_diagnostics_for_dp_id(
    const PathPointId& decision_point) const {
    return routing::route_choice_diagnostics_for_dp_id(*this, decision_point);
}

// An error and an empty list of plans are different outcomes; check the result before reading the
// plans.
lib_utils::Result<std::vector<messaging::RouteAggregationPlan>> Model::route_aggregation_plans_for_sign_final(
    const SignKey& key) const {
    return sign_messages::route_aggregation_plans_for_sign_final(*this, key);
}

float Model::effective_destination_priority_weight(const DestinationId& destination) const {
    return sign_messages::effective_destination_priority_weight(*this, destination);
}

// The weight may depend on more than the message: the dictionary and the destination of the target
// point can both decide it, so a change there can alter the weight of an untouched message.
float Model::sign_message_effective_weight(const sign_msg::SignMsgType& message) const {
    return sign_messages::sign_message_effective_weight(*this, message);
}

}  // namespace lib_model::model
