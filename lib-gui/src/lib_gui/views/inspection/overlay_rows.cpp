#include "lib_gui/views/inspection/overlay_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "lib_gui/views/face_order.hpp"
#include "lib_model/generation/aggregate.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_model/routing/route_choices.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/parallel.hpp"

namespace lib_gui::views::inspection {

RouteAggregationTelemetry RouteAggregationTelemetry::of(const lib_model::messaging::RouteAggregationPlan& plan) {
    return {plan.groups_considered, plan.groups_collapsed, plan.ambiguity_expansions, plan.capacity_rounds,
            plan.merge_candidates,  plan.merges_applied,   plan.selected_count,       plan.overflow_count};
}

using lib_model::PathPointId;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgIdAuto;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgNavAuto;
using lib_model::sign_msg::SignMsgType;

namespace {

constexpr std::string_view kOverlayRowsLogTarget = "lib_gui::pathnet::inspection";

struct Routed {
    PathPointId target_point;
    float distance = 0.0f;
    std::optional<lib_model::dest_dict::model::DestinationNodeRef> reference;
    bool selected = false;
    std::optional<lib_model::sign::Direction> direction;  // a filter for direction messages
};

std::optional<Routed> routed(const SignMsgType& message) {
    if (const auto* dir = message.get_if<SignMsgDirAuto>()) {
        return Routed{dir->target_point, dir->distance, dir->destination_display_ref, dir->selected, dir->direction};
    }
    if (const auto* nav = message.get_if<SignMsgNavAuto>()) {
        return Routed{nav->target_point, nav->distance, nav->destination_display_ref, nav->selected, std::nullopt};
    }
    return std::nullopt;
}

template <class Ids, class Id>
bool contains(const Ids& ids, const Id& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A plan's messages that cover one target, in the plan's order: the shown ones and the
// overflow.
struct CoveringMessages {
    std::vector<const RouteAggregatedMessage*> shown;
    std::vector<const RouteAggregatedMessage*> overflow;
};

void collect_covering(const std::vector<RouteAggregatedMessage>& list, const PathPointId& target,
                      std::vector<const RouteAggregatedMessage*>& out) {
    out.clear();
    for (const auto& m : list) {
        if (contains(m.covered_target_point_ids, target)) out.push_back(&m);
    }
}

CoveringMessages covering_messages(const RouteAggregationPlan& plan, const PathPointId& target) {
    CoveringMessages covering;
    collect_covering(plan.messages, target, covering.shown);
    collect_covering(plan.overflow_messages, target, covering.overflow);
    return covering;
}

// The routed message's match among the covering messages of its list (shown when it is
// selected, else the overflow): same display reference, same direction when it has one,
// the nearest distance, the first of equals.
std::optional<RouteAggregatedMessage> closest_covering(const Routed& r, const CoveringMessages& covering) {
    const RouteAggregatedMessage* kept = nullptr;
    for (const RouteAggregatedMessage* m : r.selected ? covering.shown : covering.overflow) {
        if (m->destination_display_ref != r.reference) continue;
        if (r.direction && m->direction != r.direction) continue;
        if (kept == nullptr || std::abs(m->distance - r.distance) < std::abs(kept->distance - r.distance)) kept = m;
    }
    if (kept == nullptr) return std::nullopt;
    return *kept;
}

std::optional<RouteAggregatedMessage> match(const Routed& r, const RouteAggregationPlan& plan, const PathPointId& target) {
    CoveringMessages covering;
    collect_covering(r.selected ? plan.messages : plan.overflow_messages, target,
                     r.selected ? covering.shown : covering.overflow);
    return closest_covering(r, covering);
}

template <class A, class B>
bool contains_all(const A& big, const B& small) {
    return std::all_of(small.begin(), small.end(), [&](const auto& id) { return contains(big, id); });
}

int total_order(float a, float b) {
    const auto key = [](float f) {
        std::int32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
    };
    const auto x = key(a);
    const auto y = key(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Whether `a` is the better candidate: nearer, heavier, then ids and path ascending.
bool better(const lib_model::messaging::RouteLeafCandidate& a, const lib_model::messaging::RouteLeafCandidate& b) {
    if (const int d = total_order(a.distance, b.distance)) return d < 0;
    if (const int w = total_order(a.priority_weight, b.priority_weight)) return w > 0;
    if (a.first_hop_point_id != b.first_hop_point_id) return a.first_hop_point_id.uuid() < b.first_hop_point_id.uuid();
    if (a.target_point_id != b.target_point_id) return a.target_point_id.uuid() < b.target_point_id.uuid();
    if (a.destination_id != b.destination_id) {
        if (!a.destination_id || !b.destination_id) return !a.destination_id;
        return a.destination_id->uuid() < b.destination_id->uuid();
    }
    return std::lexicographical_compare(a.path.begin(), a.path.end(), b.path.begin(), b.path.end(),
                                        [](const PathPointId& x, const PathPointId& y) { return x.uuid() < y.uuid(); });
}

// The message's target point: the routed and identification messages' own, a manual
// message's optional one.
std::optional<PathPointId> message_target_point(const SignMsgType& message) {
    if (const auto r = routed(message)) return r->target_point;
    if (const auto* id = message.get_if<SignMsgIdAuto>()) return id->target_point;
    if (const auto* manual = message.get_if<SignMsgManual>()) return manual->target_point;
    return std::nullopt;
}

// The decision point's route choices, none when they cannot be had.
std::vector<lib_model::routing::RouteChoiceDiagnostics> route_choices_at(const lib_model::model::Model& model,
                                                                         const lib_model::sign::Sign& sign) {
    auto choices = lib_model::routing::route_choice_diagnostics_for_dp_id(model, sign.decision_point);
    if (!choices) return {};
    return std::move(*choices);
}

// The decision point's route choice for one target, none when it has none or it cannot
// be had.
std::optional<lib_model::routing::RouteChoiceDiagnostics> route_choice_at(
    lib_model::routing::RouteChoiceContext& routes, const lib_model::sign::Sign& sign, const PathPointId& target) {
    auto choice = routes.route_choice_diagnostics_for_dp_target(sign.decision_point, target);
    if (!choice) return std::nullopt;
    return std::move(*choice);
}

// The row of `message` against the face's plan (if any) and its route choice.
SignOverlayRow matched_row(const lib_model::model::Model& model, const SignMsgType& message, bool fingerpost,
                           const RouteAggregationPlan* plan,
                           const lib_model::routing::RouteChoiceDiagnostics* route_choice) {
    std::optional<RouteAggregatedMessage> aggregated;
    std::vector<RouteAggregationTrace> traces;
    std::optional<RouteAggregationTelemetry> telemetry;
    if (plan != nullptr) {
        aggregated = matching_aggregation_message(message, *plan);
        if (aggregated) {
            traces = matching_aggregation_traces(*aggregated, *plan);
            telemetry = RouteAggregationTelemetry::of(*plan);
        }
    }
    auto path = overlay_path_for_msg(message, plan, aggregated ? &*aggregated : nullptr);
    return sign_overlay_row_from_msg(
        model, message, fingerpost, std::move(path), std::move(aggregated), std::move(traces), telemetry,
        route_choice != nullptr ? std::optional(*route_choice) : std::optional<lib_model::routing::RouteChoiceDiagnostics>{});
}

const RouteAggregationPlan* plan_of(const OverlayFaceContext& context, const lib_model::SignFaceRef& face) {
    const auto it = context.plans.find(face);
    return it == context.plans.end() ? nullptr : &it->second;
}

// The sign's faces in display order, their labels and the fingerpost flag; no plans.
OverlayFaceContext overlay_face_order(const lib_model::model::Model& model, const lib_model::SignKey& sign,
                                      const lib_model::sign::Sign& record) {
    OverlayFaceContext context;
    context.face_refs = model.sign_face_refs_for_sign(sign);
    const auto* type = model.sign_types.empty() ? nullptr : model.sign_types.get(record.id.stk);
    context.fingerpost =
        type != nullptr && type->face_configuration == lib_model::sign::sign_type::FaceConfiguration::FingerPost;
    for (const auto& face : context.face_refs) {
        std::string label = type != nullptr ? type->face_suffix(face.face_idx) : std::string();
        context.face_labels.emplace(face, label.empty() ? std::string("Face") : std::move(label));
    }
    if (type != nullptr && context.face_refs.size() >= 2) {
        std::vector<std::pair<std::string, lib_model::SignFaceRef>> keyed;
        keyed.reserve(context.face_refs.size());
        for (const auto& face : context.face_refs) {
            keyed.emplace_back(
                lib_gui::views::sign_face_sort_key(*type, face.face_idx, context.face_labels.at(face)), face);
        }
        std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i) context.face_refs[i] = keyed[i].second;
    }
    return context;
}

// The final plan of every face of the sign into `context` (none for an identification
// sign; a failure to plan leaves them out), planned in `planning`.
void plan_overlay_faces(lib_model::model::sign_messages::GenerationContext& planning, const lib_model::SignKey& sign,
                        const lib_model::sign::Sign& record, OverlayFaceContext& context) {
    if (record.id.category == lib_model::sign::sign_type::SignCategory::Identification) return;
    if (auto plans = lib_model::model::sign_messages::route_aggregation_plans_for_sign_final(planning, sign)) {
        for (auto& plan : *plans) context.plans.insert_or_assign(plan.sign_face, std::move(plan));
    }
}

// The plans of the direction signs of each decision point met in one build, planned
// together once (none where planning failed); each sign takes its own out once.
using DirectionSignPlans =
    std::map<PathPointId, std::optional<std::vector<lib_model::model::sign_messages::SignPlans>>>;

// `plan_overlay_faces` with the direction signs of a decision point planned once for
// all of them: a direction sign's plans are planned with those of every direction sign
// of its point, whichever sign asks.
void plan_overlay_faces_at_point(lib_model::model::sign_messages::GenerationContext& planning,
                                 DirectionSignPlans& direction_plans, const lib_model::SignKey& sign,
                                 const lib_model::sign::Sign& record, OverlayFaceContext& context) {
    namespace sm = lib_model::model::sign_messages;
    if (record.id.category != lib_model::sign::sign_type::SignCategory::Direction) {
        plan_overlay_faces(planning, sign, record, context);
        return;
    }
    const auto& model = planning.model();
    // As the sign's own planning: no plans where its point cannot be found, empty ones
    // where it is no decision point.
    const auto index = model.pathpoint_index_by_id(record.decision_point);
    if (!index) return;
    const auto point = model.pathpoint(*index);
    if (!point || (*point)->kind != lib_model::path::PathPointKind::DecisionPoint) {
        plan_overlay_faces(planning, sign, record, context);
        return;
    }
    auto [found, first] = direction_plans.try_emplace(record.decision_point);
    if (first) {
        auto candidates = planning.routes().available_route_choice_candidates_for_dp(*index);
        if (candidates) {
            auto all = sm::route_aggregation_plans_for_direction_signs_at_decision_point_from_available_candidates(
                planning, record.decision_point, *candidates, (*point)->pos2);
            if (all) found->second = std::move(*all);
        }
    }
    if (!found->second) return;
    for (auto& entry : *found->second) {
        if (entry.key != sign) continue;
        for (auto& plan : entry.plans) context.plans.insert_or_assign(plan.sign_face, std::move(plan));
        return;
    }
}

// The destination the target point is bound to (none: unbound, or no such point).
std::optional<lib_model::DestinationId> target_point_destination(const lib_model::model::Model& model,
                                                                 const PathPointId& target) {
    auto point = model.pathpoint_by_id(target);
    if (!point || !(*point)->destination_id) return std::nullopt;
    return *(*point)->destination_id;
}

// `sign_message_points_to_target` with the target's bound destination looked up once
// by the caller.
bool message_points_to_target(const lib_model::model::Model& model, const SignMsgType& message,
                              const PathPointId& target, const std::optional<lib_model::DestinationId>& bound,
                              const std::optional<RouteAggregatedMessage>& matched) {
    if (matched) return true;
    // The message's destination reference, read in place.
    const std::optional<lib_model::dest_dict::model::DestinationNodeRef>* reference = nullptr;
    if (const auto* id = message.get_if<SignMsgIdAuto>()) return id->target_point == target;
    if (const auto* dir = message.get_if<SignMsgDirAuto>()) {
        if (dir->target_point == target) return true;
        reference = &dir->destination_display_ref;
    } else if (const auto* nav = message.get_if<SignMsgNavAuto>()) {
        if (nav->target_point == target) return true;
        reference = &nav->destination_display_ref;
    } else if (const auto* manual = message.get_if<SignMsgManual>()) {
        if (manual->target_point == target) return true;
        reference = &manual->source;
    }
    if (reference == nullptr || !*reference || !bound) return false;
    if (const auto* destination = (*reference)->get_if<lib_model::dest_dict::model::DestinationNodeRef::Destination>()) {
        return destination->id == *bound;
    }
    if (const auto* group = (*reference)->get_if<lib_model::dest_dict::model::DestinationNodeRef::Group>()) {
        const auto members = model.destination_dictionary.destination_ids_for_group(group->id);
        return std::find(members.begin(), members.end(), *bound) != members.end();
    }
    return false;
}

// A message of a face that leads to the inspected target, with the plan's message for it.
struct TargetOverlayMessage {
    lib_model::SignMsgKey key;
    const SignMsgType* message = nullptr;
    std::optional<RouteAggregatedMessage> aggregated;
};

// Decision points per worker at least, so that a small level is not spread over
// threads that cost more to start than its planning.
constexpr std::size_t kTargetOverlayPointsPerWorker = 4;

// One thread's share of a target overlay's build: a planning context over the
// unchanged model (its route graph, the dictionary's facts and the destinations'
// weights made once for every sign it takes), the plans of the direction signs of the
// decision points it met, and the working lists of its faces.
class TargetOverlayWorker {
public:
    explicit TargetOverlayWorker(const lib_model::model::Model& model) : model_(model), planning_(model) {}

    // What the sign adds to the overlay of `target` (bound to `bound`): its faces with the
    // messages that lead to the target; none when the sign has no display code or no
    // such message.
    std::optional<TargetMessageOverlaySignData> sign_data(const lib_model::SignKey& key,
                                                          const lib_model::sign::Sign& sign, const PathPointId& target,
                                                          const std::optional<lib_model::DestinationId>& bound);

private:
    const lib_model::model::Model& model_;
    lib_model::model::sign_messages::GenerationContext planning_;
    DirectionSignPlans direction_plans_;
    std::vector<TargetOverlayMessage> leading_;
    std::vector<TargetOverlayMessage> in_order_;
};

std::optional<TargetMessageOverlaySignData> TargetOverlayWorker::sign_data(
    const lib_model::SignKey& key, const lib_model::sign::Sign& sign, const PathPointId& target,
    const std::optional<lib_model::DestinationId>& bound) {
    const lib_model::model::Model& model = model_;
    auto title = model.sign_display_code(key);
    if (!title) return std::nullopt;
    OverlayFaceContext context = overlay_face_order(model, key, sign);
    // What only some signs need is made on first need: the plans when a routed
    // message is met (no other kind matches a planned message), the decision
    // point's route choice for the target when a row is made.
    bool planned = false;
    bool choice_made = false;
    std::optional<lib_model::routing::RouteChoiceDiagnostics> choice;
    TargetMessageOverlaySignData sign_data;
    sign_data.title = std::move(*title);
    sign_data.sign = key;
    for (const auto& face : context.face_refs) {
        const auto label = context.face_labels.find(face);
        if (label == context.face_labels.end()) continue;
        // The face's messages that lead to the target, in key order; the plan's
        // messages covering the target picked out once for all of them.
        leading_.clear();
        std::optional<CoveringMessages> covering;
        for (const auto& entry : model.sign_messages.entries_for_face(face)) {
            std::optional<RouteAggregatedMessage> aggregated;
            const bool routed_kind = entry.message->is<SignMsgDirAuto>() || entry.message->is<SignMsgNavAuto>();
            if (const auto r = routed_kind ? routed(*entry.message) : std::nullopt) {
                if (!planned) {
                    plan_overlay_faces_at_point(planning_, direction_plans_, key, sign, context);
                    planned = true;
                }
                if (const RouteAggregationPlan* plan = plan_of(context, face)) {
                    if (!covering) covering = covering_messages(*plan, target);
                    aggregated = closest_covering(*r, *covering);
                }
            }
            if (!message_points_to_target(model, *entry.message, target, bound, aggregated)) continue;
            leading_.push_back({entry.key, entry.message, std::move(aggregated)});
        }
        if (leading_.empty()) continue;
        if (leading_.size() >= 2) {
            // In the face's display order (shown, then hidden); one needs no order.
            // The face is the sign's own, so ordering fails only where the project's
            // locale has no collator.
            auto ordered = lib_model::model::ordered_sign_messages(model, face, false);
            if (!ordered) {
                OVX_LOG(::lib_utils::log::Level::Warn, kOverlayRowsLogTarget,
                        "Unable to order target-overlay messages: {}", ordered.error().message);
                continue;
            }
            in_order_.clear();
            for (const auto& entry : ordered->messages) {
                const auto found = std::ranges::find(leading_, entry.sign_msg_key, &TargetOverlayMessage::key);
                if (found != leading_.end()) in_order_.push_back(std::move(*found));
            }
            std::swap(leading_, in_order_);
        }
        if (!choice_made) {
            choice = route_choice_at(planning_.routes(), sign, target);
            choice_made = true;
        }
        const RouteAggregationPlan* plan = plan_of(context, face);
        SignOverlayFaceSection section;
        section.label = label->second;
        section.rows.reserve(leading_.size());
        for (TargetOverlayMessage& lead : leading_) {
            const SignMsgType& message = *lead.message;
            std::vector<RouteAggregationTrace> traces;
            std::optional<RouteAggregationTelemetry> telemetry;
            if (lead.aggregated && plan != nullptr) {
                traces = matching_aggregation_traces(*lead.aggregated, *plan);
                telemetry = RouteAggregationTelemetry::of(*plan);
            }
            std::optional<std::vector<PathPointId>> path;
            if (choice) {
                path = choice->accepted.path.to_vector();
            } else if (const auto* dir = message.get_if<SignMsgDirAuto>()) {
                path = dir->path.to_vector();
            }
            section.rows.push_back(sign_overlay_row_from_msg(model, message, context.fingerpost, std::move(path),
                                                             std::move(lead.aggregated), std::move(traces), telemetry,
                                                             choice));
            if (message.marked()) ++section.selected_count;
        }
        sign_data.sections.push_back(std::move(section));
    }
    if (sign_data.sections.empty()) return std::nullopt;
    return sign_data;
}

}  // namespace

std::optional<OverlayFaceContext> build_overlay_face_context(const lib_model::model::Model& model,
                                                             const lib_model::SignKey& sign) {
    if (model.signs.empty()) return std::nullopt;
    const auto* record = model.signs.get(sign);
    if (record == nullptr) return std::nullopt;
    OverlayFaceContext context = overlay_face_order(model, sign, *record);
    lib_model::model::sign_messages::GenerationContext planning(model);
    plan_overlay_faces(planning, sign, *record, context);
    return context;
}

std::optional<SignOverlayRow> build_sign_overlay_row(const lib_model::model::Model& model, const SignMsgType& message) {
    const lib_model::SignKey sign = message.sfk().sign;
    const auto* record = model.signs.empty() ? nullptr : model.signs.get(sign);
    if (record == nullptr) return std::nullopt;
    const auto context = build_overlay_face_context(model, sign);
    if (!context) return std::nullopt;
    const auto target = message_target_point(message);
    std::optional<lib_model::routing::RouteChoiceDiagnostics> choice;
    if (target) {
        lib_model::routing::RouteChoiceContext routes(model);
        choice = route_choice_at(routes, *record, *target);
    }
    return matched_row(model, message, context->fingerpost, plan_of(*context, message.sfk()),
                       choice ? &*choice : nullptr);
}

std::optional<SignOverlayData> build_sign_overlay_data(const lib_model::model::Model& model,
                                                       const lib_model::SignKey& sign) {
    const auto* record = model.signs.empty() ? nullptr : model.signs.get(sign);
    if (record == nullptr) return std::nullopt;
    auto title = model.sign_display_code(sign);
    if (!title) return std::nullopt;
    const auto context = build_overlay_face_context(model, sign);
    if (!context) return std::nullopt;
    // The decision point's choices by target point (a later entry replaces an earlier).
    const auto choices = route_choices_at(model, *record);
    std::map<PathPointId, const lib_model::routing::RouteChoiceDiagnostics*> choice_by_target;
    for (const auto& choice : choices) choice_by_target.insert_or_assign(choice.target_point_id, &choice);

    SignOverlayData data;
    data.title = std::move(*title);
    data.sign = sign;
    for (const auto& face : context->face_refs) {
        const auto label = context->face_labels.find(face);
        if (label == context->face_labels.end()) return std::nullopt;
        auto ordered = lib_model::model::ordered_sign_messages(model, face, false);
        if (!ordered) {
            OVX_LOG(::lib_utils::log::Level::Warn, kOverlayRowsLogTarget, "Unable to order sign-overlay messages: {}",
                    ordered.error().message);
            continue;
        }
        const RouteAggregationPlan* plan = plan_of(*context, face);
        SignOverlayFaceSection section;
        section.label = label->second;
        for (const auto& entry : ordered->messages) {
            const SignMsgType* message = model.sign_messages.find(entry.sign_msg_key);
            if (message == nullptr) continue;
            const auto target = message_target_point(*message);
            const auto choice = target ? choice_by_target.find(*target) : choice_by_target.end();
            section.rows.push_back(matched_row(model, *message, context->fingerpost, plan,
                                               choice == choice_by_target.end() ? nullptr : choice->second));
            if (message->marked()) ++section.selected_count;
        }
        if (!section.rows.empty()) data.sections.push_back(std::move(section));
    }
    return data;
}

std::size_t target_message_overlay_threads() { return lib_model::model::signmsg_generation_threads(); }

namespace {

using LevelSigns = std::vector<std::pair<lib_model::SignKey, const lib_model::sign::Sign*>>;

// The signs by decision point, points in the order their first sign comes: a point's
// direction signs are planned together, so one worker takes them all.
std::vector<std::vector<std::size_t>> target_overlay_points(const LevelSigns& signs) {
    std::vector<std::vector<std::size_t>> points;
    std::map<PathPointId, std::size_t> point_of;
    for (std::size_t i = 0; i < signs.size(); ++i) {
        const auto [found, first] = point_of.try_emplace(signs[i].second->decision_point, points.size());
        if (first) points.emplace_back();
        points[found->second].push_back(i);
    }
    return points;
}

// Whether one of the sign's messages is routed: only those match a planned message,
// so only such a sign is planned; the others cost a scan of their messages.
bool target_overlay_sign_is_planned(const lib_model::model::Model& model, const lib_model::SignKey& sign) {
    for (const auto& face : model.sign_face_refs_for_sign(sign)) {
        for (const auto& entry : model.sign_messages.entries_for_face(face)) {
            const SignMsgType& message = *entry.message;
            if (message.is<SignMsgDirAuto>() || message.is<SignMsgNavAuto>()) return true;
        }
    }
    return false;
}

// The workers of a build: one per `kTargetOverlayPointsPerWorker` points with a
// planned sign (threads cost more to start than a level without plans takes), at
// least one, at most `threads`.
std::size_t target_overlay_workers(const lib_model::model::Model& model, const LevelSigns& signs,
                                   const std::vector<std::vector<std::size_t>>& points, std::size_t threads) {
    if (threads <= 1) return 1;
    const std::size_t wanted = threads * kTargetOverlayPointsPerWorker;
    std::size_t planned = 0;
    for (const auto& point : points) {
        const bool any = std::ranges::any_of(
            point, [&](std::size_t i) { return target_overlay_sign_is_planned(model, signs[i].first); });
        if (any && ++planned >= wanted) break;
    }
    return std::clamp<std::size_t>((planned + kTargetOverlayPointsPerWorker - 1) / kTargetOverlayPointsPerWorker, 1,
                                   threads);
}

}  // namespace

std::size_t target_message_overlay_workers(const lib_model::model::Model& model, const lib_model::LevelKey& level,
                                           std::size_t threads) {
    const auto signs = model.signs_iter_for_level(level);
    return target_overlay_workers(model, signs, target_overlay_points(signs), threads);
}

std::optional<TargetMessageOverlayData> build_target_message_overlay_data(const lib_model::model::Model& model,
                                                                          const lib_model::LevelKey& level,
                                                                          const PathPointId& target, bool pinned,
                                                                          std::size_t threads) {
    const auto point = model.pathpoint_by_id(target);
    if (!point || (*point)->level_key != level) return std::nullopt;
    TargetMessageOverlayData data;
    data.target = target;
    data.pinned = pinned;
    const std::optional<lib_model::DestinationId> bound = target_point_destination(model, target);
    const auto signs = model.signs_iter_for_level(level);
    const std::vector<std::vector<std::size_t>> points = target_overlay_points(signs);
    threads = target_overlay_workers(model, signs, points, threads);
    std::vector<std::optional<TargetMessageOverlaySignData>> built(signs.size());
    if (threads <= 1) {
        // One planning context for the whole level: its route graph, the dictionary's
        // facts and the destinations' weights are made once for all its signs.
        TargetOverlayWorker worker(model);
        for (std::size_t i = 0; i < signs.size(); ++i) {
            built[i] = worker.sign_data(signs[i].first, *signs[i].second, target, bound);
        }
    } else {
        // The points on a pool, each worker with its own planning context; the signs
        // put together in level order afterwards, so the result is the one-thread one.
        std::vector<std::unique_ptr<TargetOverlayWorker>> workers(threads);
        lib_utils::parallel_for_each(points.size(), threads, [&](std::size_t w, std::size_t p) {
            if (!workers[w]) workers[w] = std::make_unique<TargetOverlayWorker>(model);
            for (const std::size_t i : points[p]) {
                built[i] = workers[w]->sign_data(signs[i].first, *signs[i].second, target, bound);
            }
        });
    }
    for (auto& sign_data : built) {
        if (sign_data) data.signs.push_back(std::move(*sign_data));
    }
    std::ranges::stable_sort(data.signs, [](const auto& a, const auto& b) { return a.title < b.title; });
    return data;
}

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
        const bool group_kind = trace.detail.is<Detail::PartialCoverage>() || trace.detail.is<Detail::FirstHopConflict>() ||
                                trace.detail.is<Detail::AmbiguityExpanded>() ||
                                trace.detail.is<Detail::AmbiguitySuppressed>();
        if (group_kind && contains_all(trace.covered_destination_ids, aggregated.covered_destination_ids) &&
            contains_all(trace.covered_target_point_ids, aggregated.covered_target_point_ids)) {
            enclosing.push_back(trace);
        }
    }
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
        for (const auto& [first_hop, direction] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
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
    if (const auto* dir = message.get_if<SignMsgDirAuto>()) return dir->path.to_vector();
    return std::nullopt;
}

bool sign_message_points_to_target(const lib_model::model::Model& model, const SignMsgType& message,
                                   const PathPointId& target, const std::optional<RouteAggregatedMessage>& matched) {
    return message_points_to_target(model, message, target, target_point_destination(model, target), matched);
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
        if (manual->direction) row.direction_icon = presentation.icon_for(*manual->direction);
    }
    return row;
}

}  // namespace lib_gui::views::inspection
