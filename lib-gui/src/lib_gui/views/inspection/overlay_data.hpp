#pragma once
// What the inspection overlays explain about a sign's messages, as plain owned data:
// one `SignOverlayRow` per message (its text, distance, flags, direction icon, and
// what the face's route-aggregation plan, the plan's traces and the route choice of
// the decision point say about it), rows grouped into face sections, and the two plan
// overlays built from them (the open sign overlay; the signs whose messages lead to
// one inspected target point). Rows copy everything they show, so they outlive the
// model's read lock and are cloned freely. overlay_rows.hpp builds them; the labels
// and the reason panel only lay them out.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/sort_settings.hpp"
#include "lib_model/planner/plan.hpp"
#include "lib_model/routing/route_choice.hpp"
#include "lib_model/sign/sign_face_ref.hpp"

namespace lib_gui::views::inspection {

// The counters of a face's plan the reason panel shows.
struct RouteAggregationTelemetry {
    std::uint64_t groups_considered = 0;
    std::uint64_t groups_collapsed = 0;
    std::uint64_t ambiguity_expansions = 0;
    std::uint64_t capacity_rounds = 0;
    std::uint64_t merge_candidates = 0;
    std::uint64_t merges_applied = 0;
    std::uint64_t selected_count = 0;
    std::uint64_t overflow_count = 0;

    static RouteAggregationTelemetry of(const lib_model::messaging::RouteAggregationPlan& plan);
    bool operator==(const RouteAggregationTelemetry&) const = default;
};

// One message of a sign as an overlay row.
struct SignOverlayRow {
    // Present only when an aggregated message of the face's plan matched.
    std::optional<RouteAggregationTelemetry> telemetry;
    std::string display_text;
    // Traces of the plan concerning the message: exact ones, then enclosing groups'.
    std::vector<lib_model::messaging::RouteAggregationTrace> traces;
    // The route drawn for the message.
    std::optional<std::vector<lib_model::PathPointId>> path;
    std::optional<lib_model::messaging::RouteAggregatedMessage> aggregated_message;
    std::optional<lib_model::routing::RouteChoiceDiagnostics> route_choice;
    float distance = 0.0f;
    bool selected = false;  // shown on the face
    bool fingerpost = false;
    bool manual = false;
    bool identification = false;
    bool linked_override_active = false;
    std::optional<bool> manual_selected_override;
    std::optional<lib_model::message_sorting::DirectionIcon> direction_icon;

    bool operator==(const SignOverlayRow&) const = default;
};

// What the rows of one sign share: its faces in display order with their labels, the
// final route-aggregation plan of each face (none for identification signs, or when
// the plans cannot be had), and whether the sign is a fingerpost.
struct OverlayFaceContext {
    std::vector<lib_model::SignFaceRef> face_refs;
    std::map<lib_model::SignFaceRef, std::string> face_labels;
    std::map<lib_model::SignFaceRef, lib_model::messaging::RouteAggregationPlan> plans;
    bool fingerpost = false;
};

struct SignOverlayFaceSection {
    std::string label;
    std::vector<SignOverlayRow> rows;  // shown rows first, then the hidden ones
    std::size_t selected_count = 0;

    bool operator==(const SignOverlayFaceSection&) const = default;
};

struct SignOverlayData {
    std::string title;  // the sign's display code
    std::vector<SignOverlayFaceSection> sections;
    lib_model::SignKey sign;
    bool pinned = false;

    bool operator==(const SignOverlayData&) const = default;
};

struct TargetMessageOverlaySignData {
    std::string title;
    std::vector<SignOverlayFaceSection> sections;
    lib_model::SignKey sign;

    bool operator==(const TargetMessageOverlaySignData&) const = default;
};

struct TargetMessageOverlayData {
    std::vector<TargetMessageOverlaySignData> signs;
    lib_model::PathPointId target;
    bool pinned = false;

    bool operator==(const TargetMessageOverlayData&) const = default;
};

}  // namespace lib_gui::views::inspection
