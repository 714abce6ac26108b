#pragma once
// A plain reference of sign-message planning, written step by step the way the behaviour
// is described, with no caching and no shared work: one depth-first walk and one
// least-cost search per first segment and target, a planner built afresh per face and
// per capacity step (hierarchy, depths and group facts each time), every group's
// covering items found by scanning the item list, the whole message map scanned for each
// inherited override. The differential tests compare the planner's fast form with it on
// random small projects; the generation benchmark runs it as the peer.
//
// It shares only the record types, the model's lookups and the geometry of signs with
// the code it checks.

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "lib_model/planner/plan.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/generation/aggregate.hpp"
#include "lib_model/routing/route_choice.hpp"
#include "lib_utils/error.hpp"

namespace literal_generation {

using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::graph::NodeIndex;
using lib_model::messaging::RouteAggregationPlan;
using lib_model::model::Model;
using lib_model::model::sign_messages::SignPlans;
using lib_model::routing::RouteChoiceAvailability;
using lib_model::routing::RouteChoiceCandidate;
using lib_model::routing::RouteChoiceDiagnostics;

lib_utils::Result<RouteChoiceAvailability> route_choice_availability_for_dp(const Model& model, NodeIndex index);
lib_utils::Result<RouteChoiceAvailability> available_route_choice_availability_for_dp(const Model& model,
                                                                                    NodeIndex index);
lib_utils::Result<std::vector<RouteChoiceDiagnostics>> route_choice_diagnostics_for_dp_id(const Model& model,
                                                                                        const PathPointId& id);
lib_utils::Result<std::vector<RouteAggregationPlan>> route_aggregation_plans_for_sign_final(const Model& model,
                                                                                          const SignKey& key);
// Every sign at the decision point with its plans after the selection overrides.
lib_utils::Result<std::vector<SignPlans>> route_aggregation_plans_for_signs_at_decision_point(const Model& model,
                                                                                           NodeIndex index);
void apply_auto_selection_overrides_for_sign(const Model& model, const lib_model::sign::Sign& sign,
                                             std::vector<RouteAggregationPlan>& plans);

}  // namespace literal_generation
