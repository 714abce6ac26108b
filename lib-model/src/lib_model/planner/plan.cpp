/*
 * Builds the plan of a face that has nothing to plan and maps the planner's enums to overlay
 * message ids.
 */
#include "lib_model/planner/plan.hpp"

namespace lib_model::messaging {

RouteAggregationPlan RouteAggregationPlan::empty(const PathPointId& decision_point_id, const SignFaceRef& sign_face) {
    // Only the two identities are set below; lists and counters keep their member defaults.
    RouteAggregationPlan plan;
    plan.decision_point_id = decision_point_id;
    plan.sign_face = sign_face;
    return plan;
}

lib_i18n::MessageId message_id(AggregationReason reason) {
    switch (reason) {
        case AggregationReason::Destination: return "overlay-aggregation-destination";
        case AggregationReason::Distance: return "overlay-aggregation-distance";
        case AggregationReason::Ambiguity: return "overlay-aggregation-ambiguity";
        case AggregationReason::Capacity: return "overlay-aggregation-capacity";
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer.
    return "overlay-aggregation-destination";
}

lib_i18n::MessageId message_id(AmbiguitySource source) {
    // Both override sources, expand and collapse, share one text, so the overlay does not tell
    // them apart.
    return source == AmbiguitySource::Policy ? lib_i18n::MessageId("overlay-source-policy")
                                             : lib_i18n::MessageId("overlay-source-override");
}

}  // namespace lib_model::messaging
