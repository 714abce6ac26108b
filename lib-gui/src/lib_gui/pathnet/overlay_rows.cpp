/*
 * Links stored sign messages to the route-aggregation plan and turns them into overlay rows.
 * Direction and navigation messages are first reduced to one common form, which is then compared
 * with the plan's messages. The planned message found that way selects the traces and the route to
 * draw, and settles at once whether a message leads to a given target. The row builder does no
 * matching itself: it takes these results as arguments and adds what the message and the model
 * hold. The functions share no state and hand back copies, so their results do not depend on the
 * plan staying alive.
 */
#include "lib_gui/pathnet/overlay_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "lib_model/model/model.hpp"

namespace lib_gui::pathnet {

RouteAggregationTelemetry RouteAggregationTelemetry::of(const lib_model::messaging::RouteAggregationPlan& plan) {
    // The values are matched to the telemetry's members by position, so both orders must change
    // together.
    return {plan.groups_considered, plan.groups_collapsed, plan.ambiguity_expansions, plan.capacity_rounds,
            plan.merge_candidates,  plan.merges_applied,   plan.selected_count,       plan.overflow_count};
}

}  // namespace lib_gui::pathnet

namespace lib_gui::pathnet::inspection {

using lib_model::PathPointId;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgIdAuto;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgNavAuto;
using lib_model::sign_msg::SignMsgType;

namespace {

// The parts of a direction or navigation message that matching needs, so that `match` has one form
// to deal with.
struct Routed {
    PathPointId target_point;
    float distance = 0.0f;
    std::optional<lib_model::dest_dict::model::DestinationNodeRef> reference;
    bool selected = false;
    std::optional<lib_model::sign::Direction> direction;  // a filter for direction messages
};

// Identification and manual messages give nothing here, which is why they never match a planned
// message.
std::optional<Routed> routed(const SignMsgType& message) {
    if (const auto* dir = message.get_if<SignMsgDirAuto>()) {
        return Routed{dir->target_point, dir->distance, dir->destination_display_ref, dir->selected, dir->direction};
    }
    if (const auto* nav = message.get_if<SignMsgNavAuto>()) {
        // Without a direction, `match` skips its direction test, so a navigation message can match
        // a planned message of whatever direction.
        return Routed{nav->target_point, nav->distance, nav->destination_display_ref, nav->selected, std::nullopt};
    }
    return std::nullopt;
}

template <class Ids, class Id>
bool contains(const Ids& ids, const Id& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::optional<RouteAggregatedMessage> match(const Routed& r, const RouteAggregationPlan& plan, const PathPointId& target) {
    const auto& list = r.selected ? plan.messages : plan.overflow_messages;
    const RouteAggregatedMessage* kept = nullptr;
    for (const auto& m : list) {
        if (!contains(m.covered_target_point_ids, target)) continue;
        // An empty reference equals only another empty one; it does not act as a wildcard.
        if (m.destination_display_ref != r.reference) continue;
        if (r.direction && m.direction != r.direction) continue;
        // The strict comparison keeps the earlier message on a tie: for a distance of 100,
        // candidates at 120 and then 80 are both off by 20, and 120 stays.
        if (kept == nullptr || std::abs(m.distance - r.distance) < std::abs(kept->distance - r.distance)) kept = &m;
    }
    if (kept == nullptr) return std::nullopt;
    return *kept;
}

// True for an empty `small`, whatever `big` holds.
template <class A, class B>
bool contains_all(const A& big, const B& small) {
    return std::all_of(small.begin(), small.end(), [&](const auto& id) { return contains(big, id); });
}

// Orders floats by their bits, so that NaN and signed zero have a fixed place too and `better`
// stays a consistent ordering. A plain `<` would make NaN seem equal to every number.
int total_order(float a, float b) {
    const auto key = [](float f) {
        std::int32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        // For a negative float the mask is 0x7FFFFFFF, which flips all bits but the sign, since
        // larger magnitudes must sort lower; for the others it is 0. So -2 (0xC0000000) becomes
        // 0xBFFFFFFF and -1 (0xBF800000) becomes 0xC07FFFFF, which is greater as a signed integer.
        // -0 lands just below +0.
        return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
    };
    const auto x = key(a);
    const auto y = key(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Whether `a` is the better candidate: nearer, heavier, then ids and path ascending.
bool better(const lib_model::messaging::RouteLeafCandidate& a, const lib_model::messaging::RouteLeafCandidate& b) {
    // Any nonzero result decides; equal distances fall through to the next key. The id and path
    // keys make the choice independent of the order of the leaves.
    if (const int d = total_order(a.distance, b.distance)) return d < 0;
    if (const int w = total_order(a.priority_weight, b.priority_weight)) return w > 0;
    if (a.first_hop_point_id != b.first_hop_point_id) return a.first_hop_point_id.uuid() < b.first_hop_point_id.uuid();
    if (a.target_point_id != b.target_point_id) return a.target_point_id.uuid() < b.target_point_id.uuid();
    if (a.destination_id != b.destination_id) {
        // A candidate without a destination id comes before one that has it.
        if (!a.destination_id || !b.destination_id) return !a.destination_id;
        return a.destination_id->uuid() < b.destination_id->uuid();
    }
    return std::lexicographical_compare(a.path.begin(), a.path.end(), b.path.begin(), b.path.end(),
                                        [](const PathPointId& x, const PathPointId& y) { return x.uuid() < y.uuid(); });
}

}  // namespace

std::optional<RouteAggregatedMessage> matching_aggregation_message(const SignMsgType& message,
                                                                   const RouteAggregationPlan& plan) {
    const auto r = routed(message);
    if (!r) return std::nullopt;
    return match(*r, plan, r->target_point);
}

std::optional<RouteAggregatedMessage> matching_aggregation_message_for_target(const SignMsgType& message,
                                                                              const RouteAggregationPlan& plan,
                                                                              const PathPointId& target) {
    const auto r = routed(message);
    if (!r) return std::nullopt;
    // The given target replaces the message's own one in the coverage test; selection, reference,
    // direction and distance still come from the message.
    return match(*r, plan, target);
}

std::vector<RouteAggregationTrace> matching_aggregation_traces(const RouteAggregatedMessage& aggregated,
                                                               const RouteAggregationPlan& plan) {
    using Detail = lib_model::messaging::RouteAggregationTraceDetail;
    std::vector<RouteAggregationTrace> exact;
    std::vector<RouteAggregationTrace> enclosing;
    for (const auto& trace : plan.traces) {
        if (trace.display_ref == aggregated.destination_display_ref &&
            trace.covered_destination_ids == aggregated.covered_destination_ids &&
            trace.covered_target_point_ids == aggregated.covered_target_point_ids) {
            exact.push_back(trace);
        }
        // Of the trace kinds, these four may also count when they cover more than the message
        // does; the rest need identical coverage.
        const bool group_kind = trace.detail.is<Detail::PartialCoverage>() || trace.detail.is<Detail::FirstHopConflict>() ||
                                trace.detail.is<Detail::AmbiguityExpanded>() ||
                                trace.detail.is<Detail::AmbiguitySuppressed>();
        if (group_kind && contains_all(trace.covered_destination_ids, aggregated.covered_destination_ids) &&
            contains_all(trace.covered_target_point_ids, aggregated.covered_target_point_ids)) {
            enclosing.push_back(trace);
        }
    }
    // Fewer target points come first, then fewer destinations: groups of 3 targets and 2
    // destinations, 2 and 5, 2 and 4 end up as 2 and 4, 2 and 5, 3 and 2. Full ties keep the
    // plan's order.
    std::stable_sort(enclosing.begin(), enclosing.end(), [](const auto& a, const auto& b) {
        if (a.covered_target_point_ids.size() != b.covered_target_point_ids.size()) {
            return a.covered_target_point_ids.size() < b.covered_target_point_ids.size();
        }
        return a.covered_destination_ids.size() < b.covered_destination_ids.size();
    });
    exact.insert(exact.end(), enclosing.begin(), enclosing.end());
    return exact;
}

std::optional<std::vector<PathPointId>> overlay_path_for_msg(const SignMsgType& message, const RouteAggregationPlan* plan,
                                                             const RouteAggregatedMessage* aggregated) {
    if (plan != nullptr && aggregated != nullptr) {
        const std::set<PathPointId> targets(aggregated->covered_target_point_ids.begin(),
                                            aggregated->covered_target_point_ids.end());
        // The first pass with a fitting leaf ends the search, so a nearer leaf with another first
        // hop is used only when no leaf has the wanted one. The first hop is given up last. A
        // planned message without a direction makes the direction test pass for every leaf.
        for (const auto [first_hop, direction] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
            const lib_model::messaging::RouteLeafCandidate* best = nullptr;
            for (const auto& leaf : plan->leaves) {
                if (!targets.contains(leaf.target_point_id)) continue;
                if (first_hop && leaf.first_hop_point_id != aggregated->first_hop_point_id) continue;
                if (direction && aggregated->direction && leaf.direction != aggregated->direction) continue;
                if (best == nullptr || better(leaf, *best)) best = &leaf;
            }
            if (best != nullptr) return best->path.to_vector();
        }
    }
    // Reached without a plan or planned message, or when no leaf ends at a covered target. Other
    // message kinds then have no route.
    if (const auto* dir = message.get_if<SignMsgDirAuto>()) return dir->path.to_vector();
    return std::nullopt;
}

bool sign_message_points_to_target(const lib_model::model::Model& model, const SignMsgType& message,
                                   const PathPointId& target, const std::optional<RouteAggregatedMessage>& matched) {
    if (matched) return true;
    std::optional<lib_model::dest_dict::model::DestinationNodeRef> reference;
    // An identification message is judged by its target point alone, never by a destination.
    if (const auto* id = message.get_if<SignMsgIdAuto>()) return id->target_point == target;
    if (const auto r = routed(message)) {
        if (r->target_point == target) return true;
        reference = r->reference;
    } else if (const auto* manual = message.get_if<SignMsgManual>()) {
        if (manual->target_point == target) return true;
        reference = manual->source;
    }
    // The points differ, so what remains is whether the message's reference includes the
    // destination bound to the target. A target that is not found or has no destination cannot
    // match.
    if (!reference) return false;
    auto point = model.pathpoint_by_id(target);
    if (!point || !(*point)->destination_id) return false;
    const auto& bound = *(*point)->destination_id;
    if (const auto* destination = reference->get_if<lib_model::dest_dict::model::DestinationNodeRef::Destination>()) {
        return destination->id == bound;
    }
    if (const auto* group = reference->get_if<lib_model::dest_dict::model::DestinationNodeRef::Group>()) {
        // A message naming a group thus also points to a target other than its own, as long as
        // that target's destination is a member of the group.
        const auto members = model.destination_dictionary.destination_ids_for_group(group->id);
        return std::find(members.begin(), members.end(), bound) != members.end();
    }
    return false;
}

SignOverlayRow sign_overlay_row_from_msg(const lib_model::model::Model& model, const SignMsgType& message, bool fingerpost,
                                         std::optional<std::vector<PathPointId>> path,
                                         std::optional<RouteAggregatedMessage> aggregated,
                                         std::vector<RouteAggregationTrace> traces,
                                         std::optional<RouteAggregationTelemetry> telemetry,
                                         std::optional<lib_model::routing::RouteChoiceDiagnostics> route_choice) {
    SignOverlayRow row;
    row.telemetry = telemetry;
    row.display_text = model.sign_message_display_text(message);
    row.traces = std::move(traces);
    row.path = std::move(path);
    row.aggregated_message = std::move(aggregated);
    row.route_choice = std::move(route_choice);
    row.fingerpost = fingerpost;
    const auto& presentation = model.direction_presentation_spec;
    // Each kind fills just the fields it has and the others keep their defaults: navigation gets
    // no direction icon, identification no distance, and manual no override flags.
    if (const auto* dir = message.get_if<SignMsgDirAuto>()) {
        row.distance = dir->distance;
        row.selected = dir->selected;
        row.linked_override_active = dir->linked_override_active;
        row.manual_selected_override = dir->manual_selected_override;
        row.direction_icon = presentation.icon_for(dir->direction);
    } else if (const auto* nav = message.get_if<SignMsgNavAuto>()) {
        row.distance = nav->distance;
        row.selected = nav->selected;
        row.linked_override_active = nav->linked_override_active;
        row.manual_selected_override = nav->manual_selected_override;
    } else if (const auto* id = message.get_if<SignMsgIdAuto>()) {
        row.identification = true;
        row.selected = id->selected;
        row.linked_override_active = id->linked_override_active;
        row.manual_selected_override = id->manual_selected_override;
    } else if (const auto* manual = message.get_if<SignMsgManual>()) {
        row.manual = true;
        row.distance = manual->distance;
        row.selected = manual->selected;
        // A manual message may have no direction; its icon then stays unset.
        if (manual->direction) row.direction_icon = presentation.icon_for(*manual->direction);
    }
    return row;
}

}  // namespace lib_gui::pathnet::inspection
