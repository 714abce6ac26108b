#pragma once
// What the destination planner returns for one sign face: the `RouteAggregationPlan`
// with its messages, the messages that overflow the face's capacity, the trace of every
// decision and the counters the inspection overlays show; and the disclosure policy a
// face is planned with.
//
// Units: distances are 32-bit floats in model units, priority weights 32-bit floats.
// Id lists called covered/target lists are ascending without repeats.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "lib_i18n/message_id.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/planner/route_candidates.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::messaging {

using dest_dict::model::DestinationNodeRef;

// How a face is planned (filled per face by the aggregation plans).
struct RouteDisclosurePolicy {
    // Automatic message slots of the face; absent: no capacity packing.
    std::optional<std::uint64_t> capacity;
    // Carried with the policy; the planner does not read it.
    float default_group_disclosure_distance = 0.0f;
    // Expand a group reached by two or more first hops unless the group says otherwise.
    bool expand_on_ambiguity = true;
    // Capacity merges must keep to one first hop.
    bool mixed_first_hop_merges_forbidden = false;
    bool operator==(const RouteDisclosurePolicy&) const = default;
};

// Why a message has its form.
enum class AggregationReason : std::uint8_t {
    Destination = 0,  // destination passthrough
    Distance = 1,     // collapsed by distance
    Ambiguity = 2,    // expanded by ambiguity
    Capacity = 3,     // packed for capacity
};

enum class TraceStage : std::uint8_t { Disclosure = 0, Capacity = 1 };

// What decided an ambiguity expansion.
enum class AmbiguitySource : std::uint8_t { Policy = 0, OverrideExpand = 1, OverrideCollapse = 2 };

// The last item retained by a capacity cut.
struct CapacityCutoff {
    std::uint64_t coverage = 0;  // its number of leaves
    float priority_weight = 0.0f;
    float distance = 0.0f;
    bool operator==(const CapacityCutoff&) const = default;
};

// One scored capacity merge as kept in a trace.
struct RouteAggregationMergeCandidateTrace {
    std::uint64_t covered_leaf_count = 0;
    float priority_weight = 0.0f;  // the group's weight or its leaves' largest
    float distance = 0.0f;         // the merged leaves' shortest
    std::uint64_t group_leaf_count = 0;
    std::uint64_t coverage = 0;
    std::uint64_t depth = 0;
    std::uint64_t reduction = 0;  // items merged minus one
    std::optional<DestinationNodeRef> display_ref;
    bool selected = false;
    bool operator==(const RouteAggregationMergeCandidateTrace&) const = default;
};

// The alternatives of `RouteAggregationTraceDetail`.
namespace trace_detail {

// A group collapsed by distance.
struct Collapsed {
    std::optional<float> expand_threshold;
    std::uint64_t branch_count = 0;
    float distance = 0.0f;
    bool operator==(const Collapsed&) const = default;
};
// The face resolves only part of the group's sign-wide targets.
struct PartialCoverage {
    std::vector<PathPointId> other_face_target_point_ids;
    std::uint64_t local_count = 0;
    std::uint64_t required_count = 0;
    bool operator==(const PartialCoverage&) const = default;
};
// Sibling direction signs reach the group by different first hops.
struct FirstHopConflict {
    std::vector<PathPointId> sibling_first_hop_point_ids;
    bool operator==(const FirstHopConflict&) const = default;
};
struct AmbiguityExpanded {
    std::uint64_t branch_count = 0;
    float distance = 0.0f;
    AmbiguitySource source = AmbiguitySource::Policy;
    bool operator==(const AmbiguityExpanded&) const = default;
};
struct AmbiguitySuppressed {
    std::uint64_t branch_count = 0;
    float distance = 0.0f;
    AmbiguitySource source = AmbiguitySource::Policy;
    bool operator==(const AmbiguitySuppressed&) const = default;
};
struct CapacityMerge {
    std::vector<RouteAggregationMergeCandidateTrace> candidates;
    std::uint64_t capacity = 0;
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    bool operator==(const CapacityMerge&) const = default;
};
struct CapacityOverflow {
    std::optional<CapacityCutoff> cutoff;
    std::uint64_t max = 0;
    std::uint64_t retained = 0;
    std::uint64_t overflowed = 0;
    bool sign_wide = false;
    bool operator==(const CapacityOverflow&) const = default;
};

}  // namespace trace_detail

struct RouteAggregationTraceDetail {
    using Collapsed = trace_detail::Collapsed;
    using PartialCoverage = trace_detail::PartialCoverage;
    using FirstHopConflict = trace_detail::FirstHopConflict;
    using AmbiguityExpanded = trace_detail::AmbiguityExpanded;
    using AmbiguitySuppressed = trace_detail::AmbiguitySuppressed;
    using CapacityMerge = trace_detail::CapacityMerge;
    using CapacityOverflow = trace_detail::CapacityOverflow;
    using Kind = std::variant<Collapsed, PartialCoverage, FirstHopConflict, AmbiguityExpanded, AmbiguitySuppressed,
                              CapacityMerge, CapacityOverflow>;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)
    bool operator==(const RouteAggregationTraceDetail&) const = default;
};

// One decision of the planner.
struct RouteAggregationTrace {
    RouteAggregationTraceDetail detail;
    std::vector<DestinationId> covered_destination_ids;
    std::vector<PathPointId> covered_target_point_ids;
    std::uint64_t covered_leaf_count = 0;
    float priority_weight = 0.0f;
    float distance = 0.0f;  // +infinity when no leaf is traced
    TraceStage stage = TraceStage::Disclosure;
    std::optional<DestinationNodeRef> display_ref;
    AggregationReason reason = AggregationReason::Destination;
    bool operator==(const RouteAggregationTrace&) const = default;
};

// One planned message.
struct RouteAggregatedMessage {
    std::vector<DestinationId> covered_destination_ids;
    std::vector<PathPointId> covered_target_point_ids;
    PathPointId first_hop_point_id;
    float distance = 0.0f;
    float priority_weight = 0.0f;
    // The three selection fields are filled by the automatic selection.
    bool auto_selected = false;
    bool linked_override_active = false;
    std::optional<DestinationNodeRef> destination_display_ref;
    std::optional<bool> manual_selected_override;
    AggregationReason reason = AggregationReason::Destination;
    std::optional<Direction> direction;
    bool operator==(const RouteAggregatedMessage&) const = default;
};

// The plan of one sign face.
struct RouteAggregationPlan {
    // The face's leaves in the planner's order; every leaf index refers to this list.
    std::vector<RouteLeafCandidate> leaves;
    std::vector<RouteAggregatedMessage> messages;           // retained, in output order
    std::vector<RouteAggregatedMessage> overflow_messages;  // left over, in output order
    // The target of every leaf of the overflowed items, by ascending leaf index.
    std::vector<PathPointId> overflow_target_point_ids;
    std::vector<RouteAggregationTrace> traces;  // in the order decided
    PathPointId decision_point_id;
    std::uint64_t leaf_count = 0;
    std::uint64_t groups_considered = 0;
    std::uint64_t groups_collapsed = 0;
    std::uint64_t ambiguity_expansions = 0;
    std::uint64_t capacity_rounds = 0;
    std::uint64_t merge_candidates = 0;
    std::uint64_t merges_applied = 0;
    std::uint64_t face_overflow_count = 0;
    std::uint64_t sign_wide_overflow_count = 0;
    std::uint64_t selected_count = 0;
    std::uint64_t overflow_count = 0;
    SignFaceRef sign_face;

    // The plan of a face that is not at a decision point: lists empty, counters 0.
    static RouteAggregationPlan empty(const PathPointId& decision_point_id, const SignFaceRef& sign_face);
    bool operator==(const RouteAggregationPlan&) const = default;
};

// The overlays' names: "overlay-aggregation-destination", "-distance", "-ambiguity",
// "-capacity"; a source is "overlay-source-policy" or "overlay-source-override".
[[nodiscard]] lib_i18n::MessageId message_id(AggregationReason reason);
[[nodiscard]] lib_i18n::MessageId message_id(AmbiguitySource source);

}  // namespace lib_model::messaging
