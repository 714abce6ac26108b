#include "lib_model/generation/staging.hpp"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include "lib_log/notice.hpp"

#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_model/generation/aggregate.hpp"
#include "lib_model/generation/auto_select.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_model/generation/resolve_routes.hpp"
#include "lib_model/planner/spare_lists.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/parallel.hpp"
#include "lib_utils/run_timeline.hpp"

namespace lib_model::model::sign_messages {

namespace {

constexpr std::string_view kLogTarget = "lib_model::model::sign_messages::aggregate";

namespace pn = path_network;
using messaging::RouteAggregatedMessage;
using messaging::RouteAggregationPlan;
using path::PathPointKind;
using routing::RoutePath;
using sign_msg::SignMsgDirAuto;
using sign_msg::SignMsgIdAuto;
using sign_msg::SignMsgNavAuto;

// The uses of the staging's spare lists: a face's paths, a point's routes (and a
// point's path copies, `PointPathCopies`).
struct MessagePathsUse;
struct PointRoutesUse;

std::optional<SignMsgType> message_for(SignCategory category, const SignFaceRef& face,
                                       const RouteAggregatedMessage& m, const RouteLeafCandidate* leaf,
                                       const RoutePath& path, std::vector<PathPointId> covered, bool selected) {
    if (leaf == nullptr || category == SignCategory::Identification) return std::nullopt;
    auto provenance = message_sorting::RoutedMessageOrderProvenance::create(std::move(covered), m.priority_weight);
    if (category == SignCategory::Direction) {
        const auto arrow = m.direction ? m.direction : leaf->direction;
        if (!arrow) return std::nullopt;
        return SignMsgType{SignMsgDirAuto{face, leaf->target_point_id, m.distance, path, *arrow,
                                          m.destination_display_ref, selected, m.auto_selected,
                                          m.manual_selected_override, m.linked_override_active,
                                          std::move(provenance)}};
    }
    return SignMsgType{SignMsgNavAuto{face, leaf->target_point_id, m.distance, m.destination_display_ref, selected,
                                      m.auto_selected, m.manual_selected_override, m.linked_override_active,
                                      std::move(provenance)}};
}

// The copies of route paths that the faces of one point share: the first face that
// shows a route copies its path (in one list with the other paths new to that face),
// the faces after it take that copy. Known by the route's own list of ids, which the
// point's routes hold until the point is done: one lives no longer than its point's
// routes. Nothing of the routes no face shows is kept alive.
class PointPathCopies {
public:
    // The paths of the given leaves (nullptr entries give an empty path): `paths` gets
    // one path per entry of `used`.
    void paths_of(std::span<const RouteLeafCandidate* const> used, std::vector<RoutePath>& paths);

private:
    struct Copy {
        const PathPointId* source;
        std::size_t size;
        RoutePath path;
    };
    static bool before(const Copy& a, const Copy& b) {
        return a.source != b.source ? std::less<>{}(a.source, b.source) : a.size < b.size;
    }
    const Copy* find(const RoutePath& source) const {
        const Copy key{source.ids().data(), source.size(), {}};
        const auto at = std::lower_bound(copies_->begin(), copies_->end(), key, before);
        if (at == copies_->end() || at->source != key.source || at->size != key.size) return nullptr;
        // The route's own list is still the one copied (the point's routes hold it).
        assert(std::equal(source.ids().begin(), source.ids().end(), at->path.ids().begin()));
        return &*at;
    }
    // Ascending source, then size.
    messaging::SpareList<Copy, PointPathCopies> copies_;
};

void PointPathCopies::paths_of(std::span<const RouteLeafCandidate* const> used, std::vector<RoutePath>& paths) {
    paths.assign(used.size(), RoutePath{});
    // A working list of this thread, reused from face to face: the paths new to the point.
    thread_local std::vector<Copy> fresh;
    fresh.clear();
    for (const RouteLeafCandidate* leaf : used) {
        if (leaf == nullptr || leaf->path.empty() || find(leaf->path) != nullptr) continue;
        fresh.push_back({leaf->path.ids().data(), leaf->path.size(), {}});
    }
    std::sort(fresh.begin(), fresh.end(), before);
    fresh.erase(std::unique(fresh.begin(), fresh.end(),
                            [](const Copy& a, const Copy& b) { return a.source == b.source && a.size == b.size; }),
                fresh.end());
    std::size_t total = 0;
    for (const Copy& copy : fresh) total += copy.size;
    if (total != 0) {
        auto storage = routing::path_storage_for_overwrite(total);
        std::size_t written = 0;
        for (const Copy& copy : fresh) {
            std::uninitialized_copy(copy.source, copy.source + copy.size, storage.get() + written);
            written += copy.size;
        }
        // Every slot of the unzeroed storage was written above.
        assert(written == total);
        const std::shared_ptr<const PathPointId[]> shared = std::move(storage);
        std::size_t offset = 0;
        const std::size_t known = copies_->size();
        for (Copy& copy : fresh) {
            copy.path = RoutePath(shared, offset, copy.size);
            offset += copy.size;
            copies_->push_back(std::move(copy));
        }
        std::inplace_merge(copies_->begin(), copies_->begin() + static_cast<std::ptrdiff_t>(known), copies_->end(),
                           before);
        fresh.clear();
    }
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (used[i] == nullptr || used[i]->path.empty()) continue;
        paths[i] = find(used[i]->path)->path;
    }
}

// The messages of `plan`; with `owner` (the same plan, which the caller gives up) the
// covered lists are taken from it instead of copied.
std::vector<SignMsgType> messages_from_plan(const RouteAggregationPlan& plan, SignCategory category,
                                            RouteAggregationPlan* owner, const RepresentativeLeaves& representatives,
                                            PointPathCopies& point_paths) {
    std::vector<SignMsgType> messages;
    if (category == SignCategory::Identification) return messages;
    // Working lists of this thread, reused from face to face; the paths go back emptied,
    // so that no path list outlives its point's messages.
    thread_local std::vector<const RouteLeafCandidate*> leaves;
    messaging::SpareList<RoutePath, MessagePathsUse> paths;
    leaves.clear();
    for (const auto* list : {&plan.messages, &plan.overflow_messages}) {
        for (const RouteAggregatedMessage& m : *list) leaves.push_back(representatives.find(m));
    }
    if (category == SignCategory::Direction) point_paths.paths_of(leaves, *paths);
    static const RoutePath kNoPath;
    messages.reserve(leaves.size());
    std::size_t next = 0;
    for (const auto* list : {&plan.messages, &plan.overflow_messages}) {
        const bool selected = list == &plan.messages;
        for (const RouteAggregatedMessage& m : *list) {
            std::vector<PathPointId> covered =
                owner != nullptr ? std::move((selected ? owner->messages : owner->overflow_messages)
                                                 [static_cast<std::size_t>(&m - list->data())]
                                                     .covered_target_point_ids)
                                 : m.covered_target_point_ids;
            const std::size_t at = next++;
            const RouteLeafCandidate* leaf = leaves[at];
            const RoutePath& path = leaf != nullptr && !paths->empty() ? (*paths)[at] : kNoPath;
            if (auto message = message_for(category, plan.sign_face, m, leaf, path, std::move(covered), selected)) {
                messages.push_back(std::move(*message));
            }
        }
    }
    return messages;
}

// One shown identification message per face of the sign, naming the target point.
void stage_identification(const SignKey& key, const sign::Sign& sign, const PathPointId& target,
                          bool keep_marked_state, std::vector<StagedSignFaceMessages>& staged) {
    for (const SignFaceRef& face : sign_face_refs(key, sign)) {
        StagedSignFaceMessages entry;
        entry.messages.push_back(SignMsgType{SignMsgIdAuto{face, target, true, true, std::nullopt, false}});
        entry.keep_marked_state = keep_marked_state;
        entry.sign_face = face;
        staged.push_back(std::move(entry));
    }
}

void stage_plans(GenerationContext& context, const sign::Sign& sign, std::vector<RouteAggregationPlan> plans,
                 bool keep_marked_state, PointPathCopies& point_paths, std::vector<StagedSignFaceMessages>& staged) {
    // Both the overrides and the messages look up representative leaves: index them once.
    // (An identification sign shows no planned message: its leaves are indexed only when
    // an override needs them.)
    std::vector<RepresentativeLeaves> leaves;
    if (sign.id.category != SignCategory::Identification) {
        leaves.reserve(plans.size());
        for (const RouteAggregationPlan& plan : plans) leaves.emplace_back(plan.leaves);
    }
    apply_auto_selection_overrides_for_sign(context, sign, plans, leaves);
    for (std::size_t p = 0; p < plans.size(); ++p) {
        RouteAggregationPlan& plan = plans[p];
        std::vector<SignMsgType> messages;
        if (!leaves.empty()) messages = messages_from_plan(plan, sign.id.category, &plan, leaves[p], point_paths);
        staged.push_back({std::move(messages), keep_marked_state, plan.sign_face});
    }
    // The plans' leaves go back to this thread's spare lists for the next faces (after
    // the indexes over them).
    leaves.clear();
    for (RouteAggregationPlan& plan : plans) {
        messaging::SpareLists<RouteLeafCandidate, messaging::destination::FaceLeavesUse>::give_back(
            std::move(plan.leaves));
    }
}

}  // namespace

namespace {

using StagedPoint = std::pair<graph::NodeIndex, const path::PathPoint*>;

// The points a whole-project run stages: the decision and target points that hold a
// sign, in ascending node index. A point without signs stages nothing, so its routes
// are never searched (in a large building most decision points hold none).
std::vector<StagedPoint> whole_project_points(const Model& model) {
    std::vector<StagedPoint> points;
    for (const auto& [index, point] : model.paths.nodes()) {
        if (point.kind != PathPointKind::DecisionPoint && point.kind != PathPointKind::TargetPoint) continue;
        if (model.signs.keys_at_point(point.id).empty()) continue;
        points.emplace_back(index, &point);
    }
    OVX_TRACE("signmsg_generate_all processing {} pathpoints across {} signs", points.size(), model.signs.size());
    return points;
}

// The faces of the signs at one point of a whole-project run, appended to `staged`.
lib_utils::Status stage_point(GenerationContext& context, const StagedPoint& at, bool keep_marked_state,
                              std::vector<StagedSignFaceMessages>& staged) {
    const Model& model = context.model();
    const auto& [index, point] = at;
    const auto keys = context.sign_keys_for_pathpoint(point->id);
    if (point->kind == PathPointKind::TargetPoint) {
        for (const SignKey& key : keys) {
            if (const auto* sign = model.signs.get(key)) {
                stage_identification(key, *sign, point->id, keep_marked_state, staged);
            }
        }
        return {};
    }
    // A spare list of this thread, reused from point to point (a decision point of a
    // large building keeps hundreds of routes), given back emptied when the point is
    // done so that no route path outlives its point.
    messaging::SpareList<routing::RouteChoiceCandidate, PointRoutesUse> candidate_list;
    if (auto made = context.routes().available_route_choice_candidates_for_dp_into(index, *candidate_list); !made) {
        return std::unexpected(std::move(made).error());
    }
    const std::span<const routing::RouteChoiceCandidate> candidates(*candidate_list);
    auto joint = route_aggregation_plans_for_direction_signs_at_decision_point_from_available_candidates(
        context, point->id, candidates, point->pos2);
    if (!joint) return std::unexpected(joint.error());
    PointPathCopies point_paths;
    for (const SignKey& key : keys) {
        const auto* sign = model.signs.get(key);
        if (sign == nullptr) continue;
        std::vector<RouteAggregationPlan> plans;
        if (sign->id.category == SignCategory::Direction) {
            const auto entry = std::find_if(joint->begin(), joint->end(),
                                            [&](const SignPlans& e) { return e.key == key; });
            if (entry == joint->end()) continue;
            plans = std::move(entry->plans);
        } else {
            auto own = route_aggregation_plans_for_sign_final_from_available_candidates(
                context, key, candidates, *sign, point->pos2);
            if (!own) return std::unexpected(own.error());
            plans = std::move(*own);
        }
        stage_plans(context, *sign, std::move(plans), keep_marked_state, point_paths, staged);
    }
    return {};
}

}  // namespace

lib_utils::Result<std::vector<StagedSignFaceMessages>> stage_signmsg_generate_all(GenerationContext& context,
                                                                                  bool keep_marked_state) {
    if (!keep_marked_state) context.drop_all_overrides();
    std::vector<StagedSignFaceMessages> staged;
    for (const StagedPoint& point : whole_project_points(context.model())) {
        if (auto done = stage_point(context, point, keep_marked_state, staged); !done) {
            return std::unexpected(std::move(done).error());
        }
    }
    return staged;
}

lib_utils::Result<std::vector<StagedSignFaceMessages>> stage_signmsg_generate_all_on_threads(
    const Model& model, bool keep_marked_state, bool manual_messages_removed, std::size_t threads,
    const std::function<bool()>& give_way) {
    const auto make_context = [&] {
        auto context = std::make_unique<GenerationContext>(model);
        context->set_plan_detail(messaging::destination::PlanDetail::MessagesOnly);
        context->set_manual_messages_removed(manual_messages_removed);
        return context;
    };
    if (threads <= 1) {
        const auto context = make_context();
        return stage_signmsg_generate_all(*context, keep_marked_state);
    }
    std::vector<StagedPoint> points;
    {
        const lib_utils::timeline::Step step("points listed");
        points = whole_project_points(model);
    }
    // Runs of consecutive points, many more than threads, so that a worker that drew
    // busy points is not waited for long.
    const std::size_t runs = std::min(points.size(), threads * 16);
    std::vector<std::vector<StagedSignFaceMessages>> staged_runs(runs);
    std::vector<std::optional<lib_utils::Error>> errors(runs);
    std::vector<std::unique_ptr<GenerationContext>> contexts(threads);
    lib_utils::parallel_for_each(runs, threads, [&](std::size_t worker, std::size_t run) {
        std::unique_ptr<GenerationContext>& context = contexts[worker];
        if (!context) {
            context = make_context();
            if (!keep_marked_state) context->drop_all_overrides();
        }
        const std::size_t end = points.size() * (run + 1) / runs;
        for (std::size_t i = points.size() * run / runs; i < end; ++i) {
            if (give_way && i % 32 == 0 && give_way()) return;
            if (auto done = stage_point(*context, points[i], keep_marked_state, staged_runs[run]); !done) {
                errors[run] = std::move(done).error();
                return;
            }
        }
    });
    const lib_utils::timeline::Step step("runs joined");
    std::size_t faces = 0;
    for (std::size_t run = 0; run < runs; ++run) {
        // The first error in point order, as one thread meets it.
        if (errors[run]) return std::unexpected(std::move(*errors[run]));
        faces += staged_runs[run].size();
    }
    std::vector<StagedSignFaceMessages> staged;
    staged.reserve(faces);
    for (auto& run : staged_runs) std::move(run.begin(), run.end(), std::back_inserter(staged));
    return staged;
}

lib_utils::Result<StagedSignMsgGeneration> stage_signmsg_generate_for_sign_with_marked_state(
    GenerationContext& context, const SignKey& key, bool keep_marked_state) {
    const Model& model = context.model();
    StagedSignMsgGeneration staged;
    staged.keep_manual = true;
    const auto* sign = model.signs.get(key);
    if (sign == nullptr) return lib_utils::fail("Can't get sign for signface {:?}", key);
    const auto index = pn::pathpoint_index_by_id(model.pathpoint_id_map, sign->decision_point);
    if (!index) return std::unexpected(index.error());
    const auto point = pn::pathpoint(model.paths, *index);
    if (!point) return std::unexpected(point.error());
    if ((*point)->kind == PathPointKind::TargetPoint) {
        stage_identification(key, *sign, sign->decision_point, keep_marked_state, staged.staged_faces);
        return staged;
    }
    const auto kept_candidates = context.route_candidates_for_dp(*index);
    if (!kept_candidates) return std::unexpected(kept_candidates.error());
    const std::span<const routing::RouteChoiceCandidate> candidates(**kept_candidates);
    PointPathCopies point_paths;
    if (sign->id.category == SignCategory::Direction) {
        auto joint = route_aggregation_plans_for_direction_signs_at_decision_point_from_available_candidates(
            context, sign->decision_point, candidates, (*point)->pos2);
        if (!joint) return std::unexpected(joint.error());
        if (!keep_marked_state) {
            for (const auto& entry : *joint) context.drop_overrides_of(entry.key);
        }
        for (auto& entry : *joint) {
            stage_plans(context, entry.sign, std::move(entry.plans), keep_marked_state, point_paths, staged.staged_faces);
        }
        return staged;
    }
    if (!keep_marked_state) context.drop_overrides_of(key);
    auto plans =
        route_aggregation_plans_for_sign_final_from_available_candidates(context, key, candidates, *sign, (*point)->pos2);
    if (!plans) return std::unexpected(plans.error());
    stage_plans(context, *sign, std::move(*plans), keep_marked_state, point_paths, staged.staged_faces);
    return staged;
}

lib_utils::Result<StagedSignMsgGeneration> stage_signmsg_generate_for_signs_with_marked_state(
    GenerationContext& context, std::vector<std::pair<SignKey, bool>> requests) {
    const Model& model = context.model();
    std::stable_sort(requests.begin(), requests.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<SignKey, bool>> merged;
    for (const auto& [key, flag] : requests) {
        if (!merged.empty() && merged.back().first == key) {
            merged.back().second = merged.back().second && flag;
        } else {
            merged.emplace_back(key, flag);
        }
    }

    // The point whose direction signs are staged together with this one: any point it
    // resolves to except a target point (where each sign gets its own faces only).
    const auto direction_sign_point = [&](const sign::Sign& sign) -> std::optional<PathPointId> {
        if (sign.id.category != SignCategory::Direction) return std::nullopt;
        const auto point = pn::pathpoint_by_id(model.paths, model.pathpoint_id_map, sign.decision_point);
        if (!point || (*point)->kind == PathPointKind::TargetPoint) return std::nullopt;
        return (*point)->id;
    };

    StagedSignMsgGeneration staged;
    staged.keep_manual = true;
    std::vector<PathPointId> handled;
    for (const auto& [key, own_flag] : merged) {
        const auto* sign = model.signs.get(key);
        if (sign == nullptr) return lib_utils::fail("Can't get sign for signface {:?}", key);
        bool flag = own_flag;
        if (const auto point = direction_sign_point(*sign)) {
            if (std::find(handled.begin(), handled.end(), *point) != handled.end()) continue;
            handled.push_back(*point);
            for (const auto& [other_key, other_flag] : merged) {
                const auto* other = model.signs.get(other_key);
                if (other != nullptr && other->id.category == SignCategory::Direction &&
                    other->decision_point == *point) {
                    flag = flag && other_flag;
                }
            }
        }
        auto entries = stage_signmsg_generate_for_sign_with_marked_state(context, key, flag);
        if (!entries) return std::unexpected(entries.error());
        staged.staged_faces.insert(staged.staged_faces.end(), std::make_move_iterator(entries->staged_faces.begin()),
                                   std::make_move_iterator(entries->staged_faces.end()));
    }
    return staged;
}

lib_utils::Status StagedSignMsgGeneration::normalize() {
    std::stable_sort(staged_faces.begin(), staged_faces.end(),
                     [](const StagedSignFaceMessages& a, const StagedSignFaceMessages& b) {
                         if (a.sign_face.sign != b.sign_face.sign) return a.sign_face.sign < b.sign_face.sign;
                         return a.sign_face.face_idx < b.sign_face.face_idx;
                     });
    for (std::size_t i = 1; i < staged_faces.size(); ++i) {
        if (staged_faces[i].sign_face == staged_faces[i - 1].sign_face) {
            return lib_utils::fail("Sign message generation staged duplicate replacement for {:?}",
                                   staged_faces[i].sign_face);
        }
    }
    return {};
}

void SignMsgGenerationResult::announce_message_order_migration(
    const std::function<bool(const SignKey&)>& predicate) const {
    if (!migration_summary) return;
    const auto [signs, faces] = migration_summary->migrated_counts_where(predicate);
    if (signs == 0) return;
    lib_log::Notice("notice-message-order-migrated")
        .with_number_argument("signs", static_cast<double>(signs))
        .with_number_argument("faces", static_cast<double>(faces))
        .emit(lib_utils::log::Level::Info);
}

}  // namespace lib_model::model::sign_messages
