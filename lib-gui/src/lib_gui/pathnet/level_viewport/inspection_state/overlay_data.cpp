// The data of the two inspection overlays the painter draws: the open sign overlay
// (every message of every face with its explanation) and the target-message overlay
// (the messages of the level's signs that lead to one target point), and the sign
// pulses of a selected target.
#include <algorithm>
#include <map>

#include "lib_gui/model/sign_inspector/face_order.hpp"
#include "lib_gui/pathnet/level_viewport/level_viewport.hpp"
#include "lib_gui/pathnet/overlay_rows.hpp"
#include "lib_model/generation/aggregate.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_model/routing/route_choices.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::pathnet::level_viewport {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::pathnet::level_viewport";
// Pulses younger than this stay when new ones are added.
constexpr double kSignPulseRetentionSeconds = 0.45;

using lib_model::SignFaceRef;
using lib_model::messaging::RouteAggregationPlan;
using lib_model::routing::RouteChoiceDiagnostics;
using lib_model::sign_msg::SignMsgType;

// What the rows of one sign share: its faces in display order with their labels, the
// final plan of each face that has one, and whether the sign is a fingerpost.
struct SignOverlayFaces {
    // Each face listed here has an entry in `labels`, but not necessarily one in `plans`.
    std::vector<SignFaceRef> faces;
    std::map<SignFaceRef, std::string> labels;
    std::map<SignFaceRef, RouteAggregationPlan> plans;
    bool fingerpost = false;
};

// Empty just when the sign does not exist. An unknown sign type is tolerated: the sign then counts
// as no fingerpost and its faces get the fallback label.
std::optional<SignOverlayFaces> sign_overlay_faces(const Model& model, const SignKey& key) {
    const auto* sign = model.signs.get(key);
    if (sign == nullptr) return std::nullopt;
    SignOverlayFaces out;
    const auto* type = model.sign_types.get(sign->id.stk);
    out.fingerpost = type != nullptr && type->face_configuration == lib_model::sign::sign_type::FaceConfiguration::FingerPost;
    out.faces = model::sign_inspector::sorted_sign_face_refs(model, key);
    for (const SignFaceRef& face : out.faces) {
        std::string label = type != nullptr ? type->face_suffix(face.face_idx) : std::string();
        // A face without a suffix still needs a heading for its section.
        out.labels[face] = label.empty() ? std::string("Face") : std::move(label);
    }
    // Identification signs get no plans. If planning fails for another sign, `plans` stays empty
    // too, and its rows are built without aggregation data instead of being lost.
    if (sign->id.category != lib_model::sign::sign_type::SignCategory::Identification) {
        if (auto plans = lib_model::model::sign_messages::route_aggregation_plans_for_sign_final(model, key)) {
            for (auto& plan : *plans) out.plans.insert_or_assign(plan.sign_face, std::move(plan));
        }
    }
    return out;
}

// The automatic kinds carry a target by their type; a manual message holds an optional one, so it
// alone can yield no target.
std::optional<lib_model::PathPointId> message_target(const SignMsgType& message) {
    return std::visit(lib_utils::overloaded{
                          [](const lib_model::sign_msg::SignMsgDirAuto& m) { return std::optional(m.target_point); },
                          [](const lib_model::sign_msg::SignMsgNavAuto& m) { return std::optional(m.target_point); },
                          [](const lib_model::sign_msg::SignMsgIdAuto& m) { return std::optional(m.target_point); },
                          [](const lib_model::sign_msg::SignMsgManual& m) { return m.target_point; },
                      },
                      message.kind);
}

// A failed lookup gives an empty list, so the messages are still shown, just without diagnostics.
std::vector<RouteChoiceDiagnostics> decision_point_diagnostics(const Model& model, const lib_model::sign::Sign& sign) {
    auto diagnostics = lib_model::routing::route_choice_diagnostics_for_dp_id(model, sign.decision_point);
    return diagnostics ? std::move(*diagnostics) : std::vector<RouteChoiceDiagnostics>{};
}

// Counts the selected rows alone; the others stay in the section. Five rows with three selected
// give 3.
std::size_t shown_rows(const std::vector<SignOverlayRow>& rows) {
    return static_cast<std::size_t>(std::ranges::count_if(rows, [](const auto& row) { return row.selected; }));
}

}  // namespace

// Gathers the overlay anew on each call, without a cache. It yields nothing while inspection is
// suppressed or when the active overlay is of another kind, and it can close an overlay whose sign
// can no longer be described.
std::optional<SignOverlayData> LevelViewport::active_sign_overlay_data() const {
    const auto& active = inspection.active_inspection_overlay;
    if (inspection.inspection_suppressed || !active) return std::nullopt;
    const auto* shown = active->target.get_if<InspectionTarget::Sign>();
    if (shown == nullptr) return std::nullopt;
    // Taken as a copy because `fail` may close the overlay that `shown` points into.
    const SignKey key = shown->sign;
    // Closes the overlay if it is unpinned and still shows this sign. A pinned one stays open and
    // merely has no data for this call.
    const auto fail = [&]() -> std::optional<SignOverlayData> {
        const auto& now_active = inspection.active_inspection_overlay;
        if (now_active && !now_active->pinned && now_active->target == InspectionTarget{InspectionTarget::Sign{key}}) {
            inspection.close_sign_overlay();
        }
        return std::nullopt;
    };

    const auto model = model_.read();
    const auto* sign = model->signs.get(key);
    if (sign == nullptr) return fail();
    auto code = model->sign_display_code(key);
    if (!code) return fail();
    auto faces = sign_overlay_faces(*model, key);
    if (!faces) return fail();
    // Keyed by target point so that each message below finds its diagnostics directly; if a target
    // occurs twice, the later entry wins.
    std::map<lib_model::PathPointId, RouteChoiceDiagnostics> by_target;
    for (auto& entry : decision_point_diagnostics(*model, *sign)) by_target.insert_or_assign(entry.target_point_id, entry);

    SignOverlayData out{*code, {}, key, false};
    for (const SignFaceRef& face : faces->faces) {
        const auto label = faces->labels.find(face);
        // `sign_overlay_faces` labels each face it lists, so this lookup fails only if that rule
        // is broken.
        if (label == faces->labels.end()) return fail();
        auto ordered = lib_model::model::ordered_sign_messages(*model, face, false);
        // A face whose messages cannot be ordered is skipped with a warning, and the remaining
        // faces are still shown.
        if (!ordered) {
            OVX_WARN("Unable to order sign-overlay messages: {}", ordered.error().what());
            continue;
        }
        const auto plan_it = faces->plans.find(face);
        const RouteAggregationPlan* plan = plan_it == faces->plans.end() ? nullptr : &plan_it->second;
        std::vector<SignOverlayRow> rows;
        for (const auto& entry : ordered->messages) {
            const auto* message = model->sign_messages.find(entry.sign_msg_key);
            if (message == nullptr) continue;
            std::optional<inspection::RouteAggregatedMessage> aggregated;
            std::vector<inspection::RouteAggregationTrace> traces;
            std::optional<RouteAggregationTelemetry> telemetry;
            // Traces and telemetry are filled only together with a matched aggregated message. A
            // face without a plan, or a message the plan does not cover, leaves all three empty.
            if (plan != nullptr) {
                aggregated = inspection::matching_aggregation_message(*message, *plan);
                if (aggregated) {
                    traces = inspection::matching_aggregation_traces(*aggregated, *plan);
                    telemetry = RouteAggregationTelemetry::of(*plan);
                }
            }
            // Has to come before the row is built: it reads `aggregated`, which is moved into the
            // row below.
            auto path = inspection::overlay_path_for_msg(*message, plan, aggregated ? &*aggregated : nullptr);
            std::optional<RouteChoiceDiagnostics> diagnostics;
            if (const auto target = message_target(*message)) {
                // Copied, not moved, since several messages, perhaps on different faces, can lead
                // to the same target.
                if (const auto it = by_target.find(*target); it != by_target.end()) diagnostics = it->second;
            }
            rows.push_back(inspection::sign_overlay_row_from_msg(*model, *message, faces->fingerpost, std::move(path),
                                                                 std::move(aggregated), std::move(traces),
                                                                 std::move(telemetry), std::move(diagnostics)));
        }
        // A face without rows gets no section, so its label does not appear over an empty list.
        if (rows.empty()) continue;
        // Counted first, because the next line moves `rows` away.
        const std::size_t count = shown_rows(rows);
        out.sections.push_back(SignOverlayFaceSection{label->second, std::move(rows), count});
    }
    // The sections may be empty here: a sign that exists but has no messages still gives an
    // overlay, which differs from the empty result for a missing sign.
    return out;
}

// Decides whether the target overlay may stay open and leaves the gathering to
// `build_target_message_overlay_data`. Pinned overlays are tied to the selection, unpinned ones to
// the data being available.
std::optional<TargetMessageOverlayData> LevelViewport::active_target_message_overlay_data() const {
    const auto& active = inspection.active_inspection_overlay;
    if (inspection.inspection_suppressed || !active) return std::nullopt;
    const auto* shown = active->target.get_if<InspectionTarget::TargetMessages>();
    if (shown == nullptr) return std::nullopt;
    // Target and pinned state are copied before anything below can close the overlay they come
    // from.
    const PathPointId target = shown->target;
    const bool pinned = active->pinned;
    if (pinned) {
        // A pinned overlay lives while its point is the whole selection.
        const bool alone = selection.pathpoints.size() == 1 && selection.pathsegments.empty() &&
                           selection.signs.empty() &&
                           targetpoint_id_for_index(*selection.pathpoints.begin()) == target;
        // Selecting a second point, or adding a segment or a sign to the selection, therefore
        // closes a pinned overlay.
        if (!alone) {
            inspection.close_target_overlay();
            return std::nullopt;
        }
    }
    auto data = build_target_message_overlay_data(target, pinned);
    // No data means that the point is gone or is not on this level. A pinned overlay is left open
    // in that case and closes through the selection check above.
    if (!data && !pinned) inspection.close_target_overlay();
    return data;
}

// Goes through the signs of the level and keeps the messages that lead to `target`, grouped by
// sign and face. The result is empty when the point is unknown or lies on another level. `pinned`
// is only passed on to the result and has no influence on what is gathered.
std::optional<TargetMessageOverlayData> LevelViewport::build_target_message_overlay_data(const PathPointId& target,
                                                                                         bool pinned) const {
    // The overlay is rebuilt only when the model changed since it was built.
    const std::uint64_t revision = model_.revision();
    // `pinned` is not compared, because the copy below gets the current value. A stored empty
    // result counts as a hit as well, so a failed lookup is not repeated until the revision
    // changes.
    if (target_overlay_cache_ && target_overlay_cache_->target == target && target_overlay_cache_->revision == revision) {
        auto data = target_overlay_cache_->data;
        if (data) data->pinned = pinned;
        return data;
    }
    std::optional<TargetMessageOverlayData> built;
    {
        const auto model = model_.read();
        auto index = model->pathpoint_index_by_id(target);
        const auto* point = index ? model->paths.node_weight(*index) : nullptr;
        // Passing this check is what makes the result non-empty: a point on this level that no
        // sign leads to gives an overlay with an empty sign list.
        if (point != nullptr && point->level_key == level_) {
            TargetMessageOverlayData out{{}, target, pinned};
            for (const auto& [key, sign] : model->signs_iter_for_level(level_)) {
                auto code = model->sign_display_code(key);
                // A sign without a display code is skipped, not treated as an error, so one such
                // sign does not cost the whole overlay.
                if (!code) continue;
                auto faces = sign_overlay_faces(*model, key);
                if (!faces) continue;
                // Belongs to the sign's decision point and this target, so all rows of the sign
                // share it. The first matching entry is taken.
                std::optional<RouteChoiceDiagnostics> diagnostics;
                for (auto& entry : decision_point_diagnostics(*model, *sign)) {
                    if (entry.target_point_id == target) {
                        diagnostics = std::move(entry);
                        break;
                    }
                }
                TargetMessageOverlaySignData sign_data{*code, {}, key};
                for (const SignFaceRef& face : faces->faces) {
                    const auto label = faces->labels.find(face);
                    if (label == faces->labels.end()) continue;
                    auto ordered = lib_model::model::ordered_sign_messages(*model, face, false);
                    if (!ordered) {
                        OVX_WARN("Unable to order target-overlay messages: {}", ordered.error().what());
                        continue;
                    }
                    const auto plan_it = faces->plans.find(face);
                    const RouteAggregationPlan* plan = plan_it == faces->plans.end() ? nullptr : &plan_it->second;
                    std::vector<SignOverlayRow> rows;
                    for (const auto& entry : ordered->messages) {
                        const auto* message = model->sign_messages.find(entry.sign_msg_key);
                        if (message == nullptr) continue;
                        std::optional<inspection::RouteAggregatedMessage> aggregated;
                        std::vector<inspection::RouteAggregationTrace> traces;
                        std::optional<RouteAggregationTelemetry> telemetry;
                        if (plan != nullptr) {
                            // Matches against the given target, unlike the sign overlay, which
                            // looks for the message's aggregation whatever its target.
                            aggregated = inspection::matching_aggregation_message_for_target(*message, *plan, target);
                            if (aggregated) {
                                traces = inspection::matching_aggregation_traces(*aggregated, *plan);
                                telemetry = RouteAggregationTelemetry::of(*plan);
                            }
                        }
                        // Stands after the aggregation match because `aggregated` is part of the
                        // decision; messages that do not lead to the target are dropped here.
                        if (!inspection::sign_message_points_to_target(*model, *message, target, aggregated)) continue;
                        // The accepted route of the diagnostics comes first, then the path stored
                        // in an automatic direction message. A message of another kind without
                        // diagnostics gets no path.
                        std::optional<std::vector<PathPointId>> path;
                        if (diagnostics) {
                            path = std::vector<PathPointId>(diagnostics->accepted.path.begin(),
                                                            diagnostics->accepted.path.end());
                        } else if (const auto* direction = message->get_if<lib_model::sign_msg::SignMsgDirAuto>()) {
                            path = std::vector<PathPointId>(direction->path.begin(), direction->path.end());
                        }
                        // `diagnostics` is passed without a move, since the sign's next rows need
                        // it again; the other parts belong to this row alone.
                        rows.push_back(inspection::sign_overlay_row_from_msg(
                            *model, *message, faces->fingerpost, std::move(path), std::move(aggregated),
                            std::move(traces), std::move(telemetry), diagnostics));
                    }
                    if (rows.empty()) continue;
                    const std::size_t count = shown_rows(rows);
                    sign_data.sections.push_back(SignOverlayFaceSection{label->second, std::move(rows), count});
                }
                // Signs with no message for the target are left out, so each listed sign has at
                // least one section with at least one row.
                if (!sign_data.sections.empty()) out.signs.push_back(std::move(sign_data));
            }
            // By display code, byte by byte: "S10" before "S9".
            std::ranges::stable_sort(out.signs, {}, &TargetMessageOverlaySignData::title);
            built = std::move(out);
        }
    }
    // Stores the revision read before the model was opened. Had the model changed in between, the
    // entry would carry the older number and the next call would rebuild it.
    target_overlay_cache_ = TargetOverlayCache{target, pinned, revision, built};
    return built;
}

// Starts a pulse on each sign of this level with a message for `target`. It uses the overlay's
// data without opening the overlay, and the result stays in the cache for it.
void LevelViewport::pulse_signs_showing_target_messages(const PathPointId& target) {
    const auto data = build_target_message_overlay_data(target, true);
    if (!data) return;
    for (const auto& sign : data->signs) {
        // With `now` at 10.0, a pulse started at 9.5 is removed and one started at 9.6 stays.
        // Repeating the call within that time gives a sign a second pulse next to its first. Old
        // pulses are cleared just when a new one is added, so a target without signs leaves the
        // list as it is.
        std::erase_if(destination_sign_pulses_,
                      [&](const SignPulse& pulse) { return now - pulse.started > kSignPulseRetentionSeconds; });
        destination_sign_pulses_.push_back(SignPulse{sign.sign, now});
    }
}

}  // namespace lib_gui::pathnet::level_viewport
