#include "lib_model/routing/route_choices.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_utils/float_order.hpp"

namespace lib_model::routing {

namespace pn = model::path_network;
using graph::EdgeIndex;
using path::PathPoint;
using path::PathPointKind;
using path::PathSegment;

RouteChoiceContext::RouteChoiceContext(const model::Model& model)
    : model_(model), meters_per_unit_(units::meters_per_unit(model.length_unit)) {}

const dest_dict::model::MembershipIndex& RouteChoiceContext::memberships() {
    if (!memberships_) memberships_.emplace(model_.destination_dictionary);
    return *memberships_;
}

std::optional<float> RouteChoiceContext::effective_destination_signing_distance_in_model_units(
    const DestinationId& destination) {
    if (const auto it = signing_limits_.find(destination); it != signing_limits_.end()) return it->second;
    const auto& dictionary = model_.destination_dictionary;
    std::optional<float> smallest;
    const auto consider = [&](const std::optional<float>& value) {
        if (!value || !std::isfinite(*value)) return;
        if (!smallest || lib_utils::float_total_cmp(*value, *smallest) < 0) smallest = *value;
    };
    for (const DestinationGroupId& group_id : memberships().group_ids_for_destination(destination)) {
        const auto* group = dictionary.find_group(group_id);
        if (group != nullptr && group->is_active) consider(group->signing_distance_m);
    }
    if (const auto* record = dictionary.find_destination(destination)) consider(record->signing_distance_m);
    std::optional<float> limit;
    if (smallest) limit = *smallest / meters_per_unit_;
    signing_limits_.emplace(destination, limit);
    return limit;
}

lib_utils::Result<RouteChoiceAvailability> RouteChoiceContext::route_choice_availability_for_dp(NodeIndex index) {
    const auto& paths = model_.paths;
    const auto decision_point = pn::pathpoint(paths, index);
    if (!decision_point) return std::unexpected(decision_point.error());
    RouteChoiceAvailability result;
    if ((*decision_point)->kind != PathPointKind::DecisionPoint) return result;

    const PathPoint& dp = **decision_point;
    const LevelKey level = dp.level_key;
    const auto view = graph::filtered(
        paths, [index, level](NodeIndex n, const PathPoint& p) { return n != index && p.level_key == level; },
        graph::AdmitAll{});
    const auto length = [](EdgeIndex, const PathSegment& s) { return s.length; };

    for (const auto& step : paths.incident(index)) {
        const auto segment = pn::pathsegment(paths, step.edge);
        if (!segment) return std::unexpected(segment.error());
        const auto first_hop = pn::pathpoint(paths, step.other);
        if (!first_hop) return std::unexpected(first_hop.error());
        if (step.other == index) continue;

        targets_.clear();
        graph::depth_first(view, step.other, [&](NodeIndex n) {
            if (paths.node_weight(n)->kind == PathPointKind::TargetPoint) targets_.push_back(n);
        });
        if (targets_.empty()) continue;
        search_.search(view, step.other, length);

        for (const NodeIndex target : targets_) {
            const auto cost = search_.cost(target);
            if (!cost) continue;
            RouteChoiceCandidate candidate;
            candidate.decision_point_id = dp.id;
            candidate.first_hop_segment_id = (*segment)->id;
            candidate.first_hop_point_id = (*first_hop)->id;
            candidate.first_hop_weight = (*segment)->weight;
            candidate.distance = *cost + (*segment)->length;
            // The path back from the target along the search's predecessors, then
            // turned around behind the decision point.
            reversed_.clear();
            for (NodeIndex n = target;;) {
                const PathPoint* point = paths.node_weight(n);
                if (point == nullptr) return std::unexpected(pn::pathpoint(paths, n).error());
                reversed_.push_back(point->id);
                const auto step = search_.predecessor(n);
                if (!step) break;
                n = step->from;
            }
            reversed_.push_back(dp.id);
            std::reverse(reversed_.begin(), reversed_.end());
            candidate.path = RoutePath(std::span<const PathPointId>(reversed_));
            const PathPoint& target_point = *paths.node_weight(target);
            candidate.target_point_id = target_point.id;

            std::optional<float> limit;
            if (target_point.destination_id) {
                limit = effective_destination_signing_distance_in_model_units(*target_point.destination_id);
            }
            if (limit && candidate.distance > *limit) {
                const float distance = candidate.distance;
                result.filtered.push_back(
                    {std::move(candidate), {RouteChoiceFilterReason::SigningDistance{*limit, distance}}});
            } else {
                result.candidates.push_back(std::move(candidate));
            }
        }
    }
    return result;
}

lib_utils::Result<RouteChoiceAvailability> RouteChoiceContext::available_route_choice_availability_for_dp(
    NodeIndex index) {
    auto availability = route_choice_availability_for_dp(index);
    if (!availability) return availability;
    auto& candidates = availability->candidates;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return cmp_route_choice_candidates(a, b) < 0; });
    const auto decision_point = pn::pathpoint(model_.paths, index);
    if (!decision_point) return std::unexpected(decision_point.error());
    if (!(*decision_point)->only_keep_best_route_per_target) return availability;

    std::vector<RouteChoiceCandidate> kept;
    for (auto& candidate : candidates) {
        if (!kept.empty() && kept.back().target_point_id == candidate.target_point_id) {
            const RouteChoiceFilterReason::KeepBestRoutePerTarget reason{kept.back().first_hop_weight,
                                                                         kept.back().distance};
            availability->filtered.push_back({std::move(candidate), {reason}});
            continue;
        }
        kept.push_back(std::move(candidate));
    }
    candidates = std::move(kept);
    return availability;
}

const RouteChoiceContext::Level& RouteChoiceContext::level(const LevelKey& key) {
    if (const auto it = levels_.find(key); it != levels_.end()) return it->second;
    Level level{LevelGraph::build(model_.paths, key, local_of_slot_), {}};
    level.limits.resize(level.graph.size());
    for (std::uint32_t p = 0; p < level.graph.size(); ++p) {
        if (!level.graph.is_target[p]) continue;
        const auto& destination = model_.paths.node_weight(level.graph.nodes[p])->destination_id;
        if (destination) level.limits[p] = effective_destination_signing_distance_in_model_units(*destination);
    }
    return levels_.emplace(key, std::move(level)).first->second;
}

lib_utils::Result<std::vector<RouteChoiceCandidate>> RouteChoiceContext::available_route_choice_candidates_for_dp(
    NodeIndex index) {
    const auto& paths = model_.paths;
    const auto decision_point = pn::pathpoint(paths, index);
    if (!decision_point) return std::unexpected(decision_point.error());
    std::vector<RouteChoiceCandidate> result;
    if ((*decision_point)->kind != PathPointKind::DecisionPoint) return result;

    const PathPoint& dp = **decision_point;
    const Level& level = this->level(dp.level_key);
    const LevelGraph& graph = level.graph;
    const std::uint32_t excluded = local_of_slot_[index.slot()];

    // One search per first hop over the level's compact graph, kept until the kept
    // routes have their paths. The routes are the targets each search settles; the
    // sorted order below is total on them (within one first hop every target comes
    // once), so the order they are met in does not matter. A first hop on another level
    // is a route of its own when it is a target, and nothing lies beyond it.
    struct Hop {
        const PathSegment* segment;
        const PathPoint* point;
    };
    struct Route {
        unsigned __int128 target_order;  // the target's id as a number: its order
        PathPointId target;
        std::uint32_t point;  // local number; kNoLocalPoint for a first hop off the level
        float distance;
        std::uint32_t hop;
    };
    std::vector<Hop> hops;
    std::vector<Route> routes;
    for (const auto& step : paths.incident(index)) {
        const auto segment = pn::pathsegment(paths, step.edge);
        if (!segment) return std::unexpected(segment.error());
        const auto first_hop = pn::pathpoint(paths, step.other);
        if (!first_hop) return std::unexpected(first_hop.error());
        if (step.other == index) continue;
        const auto hop = static_cast<std::uint32_t>(hops.size());
        const PathSegment& s = **segment;
        const PathPoint& start = **first_hop;
        if (start.level_key != dp.level_key) {
            hops.push_back({&s, &start});
            if (start.kind != PathPointKind::TargetPoint) continue;
            const float distance = 0.0f + s.length;
            if (start.destination_id) {
                const auto limit = effective_destination_signing_distance_in_model_units(*start.destination_id);
                if (limit && distance > *limit) continue;
            }
            routes.push_back({start.id.as_u128(), start.id, kNoLocalPoint, distance, hop});
            continue;
        }
        hops.push_back({&s, &start});
        if (hop_searches_.size() <= hop) hop_searches_.resize(hop + 1);
        auto& search = hop_searches_[hop];
        search.run(graph, local_of_slot_[step.other.slot()], excluded);
        for (const std::uint32_t p : search.settled()) {
            if (!graph.is_target[p]) continue;
            const float distance = search.cost(p) + s.length;
            if (const auto& limit = level.limits[p]; limit && distance > *limit) continue;
            routes.push_back({graph.ids[p].as_u128(), graph.ids[p], p, distance, hop});
        }
    }

    // The path of a route: the decision point, then the search's predecessors from the
    // first hop to the target.
    const auto path_into = [&](const Route& route, std::vector<PathPointId>& out) {
        const std::size_t from = out.size();
        if (route.point == kNoLocalPoint) {
            out.push_back(route.target);
        } else {
            const auto& search = hop_searches_[route.hop];
            for (std::uint32_t p = route.point; p != kNoLocalPoint; p = search.predecessor(p)) {
                out.push_back(graph.ids[p]);
            }
        }
        out.push_back(dp.id);
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    };
    std::vector<PathPointId> path_a;
    std::vector<PathPointId> path_b;
    // A total order (one route per first hop and target; first hops differ in their
    // segments), so an unstable sort gives the one result.
    std::sort(routes.begin(), routes.end(), [&](const Route& a, const Route& b) {
        if (a.target_order != b.target_order) return a.target_order < b.target_order;
        const Hop& x = hops[a.hop];
        const Hop& y = hops[b.hop];
        if (const auto c = lib_utils::float_total_cmp(y.segment->weight, x.segment->weight); c != 0) return c < 0;
        if (const auto c = lib_utils::float_total_cmp(a.distance, b.distance); c != 0) return c < 0;
        if (x.segment->id != y.segment->id) return x.segment->id < y.segment->id;
        if (a.hop == b.hop) return false;  // the same route
        path_a.clear();
        path_b.clear();
        path_into(a, path_a);
        path_into(b, path_b);
        if (path_a != path_b) return path_a < path_b;
        return x.point->id < y.point->id;
    });
    if (dp.only_keep_best_route_per_target) {
        routes.erase(std::unique(routes.begin(), routes.end(),
                                 [](const Route& a, const Route& b) { return a.target == b.target; }),
                     routes.end());
    }

    // Every kept path in one shared list.
    std::vector<PathPointId> all;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    spans.reserve(routes.size());
    for (const Route& route : routes) {
        const std::size_t from = all.size();
        path_into(route, all);
        spans.emplace_back(from, all.size() - from);
    }
    // The list itself becomes the shared storage (no copy).
    const auto holder = std::make_shared<const std::vector<PathPointId>>(std::move(all));
    const std::shared_ptr<const PathPointId[]> storage(holder, holder->data());
    result.reserve(routes.size());
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const Route& route = routes[i];
        const Hop& hop = hops[route.hop];
        RouteChoiceCandidate candidate;
        candidate.path = RoutePath(storage, spans[i].first, spans[i].second);
        candidate.decision_point_id = dp.id;
        candidate.target_point_id = route.target;
        candidate.first_hop_segment_id = hop.segment->id;
        candidate.first_hop_point_id = hop.point->id;
        candidate.first_hop_weight = hop.segment->weight;
        candidate.distance = route.distance;
        result.push_back(std::move(candidate));
    }
    return result;
}

lib_utils::Result<std::vector<RouteChoiceDiagnostics>> RouteChoiceContext::route_choice_diagnostics_for_dp_id(
    const PathPointId& decision_point) {
    const auto index = pn::pathpoint_index_by_id(model_.pathpoint_id_map, decision_point);
    if (!index) return std::unexpected(index.error());
    auto availability = available_route_choice_availability_for_dp(*index);
    if (!availability) return std::unexpected(availability.error());

    auto& filtered = availability->filtered;
    std::stable_sort(filtered.begin(), filtered.end(), [](const auto& a, const auto& b) {
        return cmp_route_choice_candidates(a.candidate, b.candidate) < 0;
    });

    std::vector<RouteChoiceDiagnostics> result;
    auto next_filtered = filtered.begin();
    const auto& candidates = availability->candidates;
    for (std::size_t i = 0; i < candidates.size();) {
        const RouteChoiceCandidate& accepted = candidates[i];
        RouteChoiceDiagnostics entry;
        entry.decision_point_id = decision_point;
        entry.target_point_id = accepted.target_point_id;
        entry.accepted = accepted;
        std::size_t j = i + 1;
        for (; j < candidates.size() && candidates[j].target_point_id == accepted.target_point_id; ++j) {
            const RouteChoiceCandidate& rejected = candidates[j];
            RouteChoiceRejectReason reason;
            if (lib_utils::float_total_cmp(accepted.first_hop_weight, rejected.first_hop_weight) > 0) {
                reason.kind = RouteChoiceRejectReason::FirstHopWeight{accepted.first_hop_weight,
                                                                      rejected.first_hop_weight};
            } else if (lib_utils::float_total_cmp(accepted.distance, rejected.distance) < 0) {
                reason.kind = RouteChoiceRejectReason::EqualWeightDistance{accepted.first_hop_weight,
                                                                           accepted.distance, rejected.distance};
            } else {
                reason.kind = RouteChoiceRejectReason::DeterministicTieBreak{accepted.first_hop_segment_id,
                                                                             rejected.first_hop_segment_id};
            }
            entry.rejected.push_back({rejected, reason});
        }
        // Filtered routes are sorted by target as well: skip those of earlier targets
        // (targets all of whose routes were filtered) and take this target's.
        while (next_filtered != filtered.end() &&
               next_filtered->candidate.target_point_id < accepted.target_point_id) {
            ++next_filtered;
        }
        while (next_filtered != filtered.end() &&
               next_filtered->candidate.target_point_id == accepted.target_point_id) {
            entry.filtered.push_back(*next_filtered++);
        }
        result.push_back(std::move(entry));
        i = j;
    }
    return result;
}

lib_utils::Result<RouteChoiceAvailability> route_choice_availability_for_dp(const model::Model& model,
                                                                          NodeIndex index) {
    RouteChoiceContext context(model);
    return context.route_choice_availability_for_dp(index);
}

lib_utils::Result<RouteChoiceAvailability> available_route_choice_availability_for_dp(const model::Model& model,
                                                                                    NodeIndex index) {
    RouteChoiceContext context(model);
    return context.available_route_choice_availability_for_dp(index);
}

lib_utils::Result<std::vector<RouteChoiceCandidate>> available_route_choice_candidates_for_dp(
    const model::Model& model, NodeIndex index) {
    RouteChoiceContext context(model);
    return context.available_route_choice_candidates_for_dp(index);
}

std::optional<float> effective_destination_signing_distance_in_model_units(const model::Model& model,
                                                                           const DestinationId& destination) {
    RouteChoiceContext context(model);
    return context.effective_destination_signing_distance_in_model_units(destination);
}

lib_utils::Result<std::vector<RouteChoiceDiagnostics>> route_choice_diagnostics_for_dp_id(
    const model::Model& model, const PathPointId& decision_point) {
    RouteChoiceContext context(model);
    return context.route_choice_diagnostics_for_dp_id(decision_point);
}

}  // namespace lib_model::routing
