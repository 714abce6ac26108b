// The model's route-choice and planning queries, each over a context built for the call.

#include "lib_model/model/model.hpp"
#include "lib_model/messaging/plan.hpp"
#include "lib_model/routing/route_choice.hpp"
#include "lib_model/model/sign_messages/aggregate.hpp"
#include "lib_model/model/sign_messages/generation_context.hpp"
#include "lib_model/model/sign_messages/resolve_routes.hpp"
#include "lib_model/routing/route_choices.hpp"

namespace lib_model::model {

lib_utils::Result<routing::RouteChoiceAvailability> Model::available_route_choice_availability_for_dp(
    graph::NodeIndex index) const {
    return routing::available_route_choice_availability_for_dp(*this, index);
}

std::optional<float> Model::effective_destination_signing_distance_in_model_units(
    const DestinationId& destination) const {
    return routing::effective_destination_signing_distance_in_model_units(*this, destination);
}

lib_utils::Result<std::vector<routing::RouteChoiceDiagnostics>> Model::route_choice_diagnostics_for_dp_id(
    const PathPointId& decision_point) const {
    return routing::route_choice_diagnostics_for_dp_id(*this, decision_point);
}

lib_utils::Result<std::vector<messaging::RouteAggregationPlan>> Model::route_aggregation_plans_for_sign_final(
    const SignKey& key) const {
    return sign_messages::route_aggregation_plans_for_sign_final(*this, key);
}

}  // namespace lib_model::model
