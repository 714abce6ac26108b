/*
 * Finds the routes from a decision point to target points, ranks them and explains the losers.
 * There are two ways through: the availability calls search the path graph itself and record what
 * is set aside, while the candidate list and the diagnostics of one target search a compact graph
 * of the level. `RouteChoiceContext` holds what both need from call to call, namely signing
 * limits, level graphs, searches and work lists, so its methods change it even when they only
 * answer a question. It may borrow level graphs from a `KeptLevelGraphs` at construction and gives
 * them back when destroyed. The free functions at the end make a context for a single call.
 */
#include "lib_model/routing/route_choices.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "lib_model/generation/dictionary_facts.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/kept_index_checks.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_utils/float_order.hpp"

namespace lib_model::routing {

namespace pn = model::path_network;
using graph::EdgeIndex;
using path::PathPoint;
using path::PathPointKind;
using path::PathSegment;

namespace {

// Why `rejected` lost against `accepted`, the accepted route of its target.
RouteChoiceRejectReason route_choice_reject_reason(const RouteChoiceCandidate& accepted,
                                                   const RouteChoiceCandidate& rejected) {
    RouteChoiceRejectReason reason;
    // The tests follow the order of preference, so `accepted` must rank before `rejected`. Weights
    // 2.0 and 1.0 give `FirstHopWeight`; weights 1.0 and 1.0 with distances 10 and 12 give
    // `EqualWeightDistance`; when both agree, the tie break remains.
    if (lib_utils::float_total_cmp(accepted.first_hop_weight, rejected.first_hop_weight) > 0) {
        reason.kind = RouteChoiceRejectReason::FirstHopWeight{accepted.first_hop_weight, rejected.first_hop_weight};
    } else if (lib_utils::float_total_cmp(accepted.distance, rejected.distance) < 0) {
        reason.kind = RouteChoiceRejectReason::EqualWeightDistance{accepted.first_hop_weight, accepted.distance,
                                                                   rejected.distance};
    } else {
        reason.kind = RouteChoiceRejectReason::DeterministicTieBreak{accepted.first_hop_segment_id,
                                                                     rejected.first_hop_segment_id};
    }
    return reason;
}

}  // namespace

// What one context leaves for the next. The graphs and `local_of_slot` belong together: the array
// gives the position of a point in its graph's `nodes`, so neither is of use without the other.
struct KeptLevelGraphs::Held {
    std::unordered_map<LevelKey, RouteChoiceContext::Level> levels;
    std::vector<std::uint32_t> local_of_slot;
    std::uint64_t level_builds = 0;
    // The state the graphs were built from.
    std::uint64_t paths_revision = 0;
    // The levels hold signing limits beside the graphs. Those come from the dictionary and are
    // divided by the metres per unit, so a change of either makes the levels stale even when the
    // paths are the same.
    std::uint64_t dictionary_revision = 0;
    float meters_per_unit = 0.0f;
};

// The constructor and destructor stand below `Held` because its type is complete only from there
// on.
KeptLevelGraphs::KeptLevelGraphs() = default;
KeptLevelGraphs::~KeptLevelGraphs() = default;

namespace {

// A point's local number is its position in `nodes`, so equal lists mean equal numbering as well
// as equal points.
bool same_level_graph(const LevelGraph& a, const LevelGraph& b) {
    return a.nodes == b.nodes && a.ids == b.ids && a.is_target == b.is_target && a.step_begin == b.step_begin &&
           a.steps == b.steps && a.targets_by_id == b.targets_by_id;
}

}  // namespace

RouteChoiceContext::RouteChoiceContext(const model::Model& model, MembershipSource membership_source,
                                       const KeptLevelGraphs* kept)
    : model_(model),
      meters_per_unit_(units::meters_per_unit(model.length_unit)),
      membership_source_(std::move(membership_source)),
      kept_levels_(kept) {
    // Without a kept store the context starts with no levels and its lock stays unowned, which
    // later makes `keep_levels` do nothing.
    if (kept_levels_ != nullptr) take_kept_levels();
}

// The lock is a member, so it is still held while this body runs and is released only afterwards:
// the next context finds either nothing taken back yet or the complete state. The store must
// outlive the context.
RouteChoiceContext::~RouteChoiceContext() { keep_levels(); }

void RouteChoiceContext::take_kept_levels() {
    // Tried, not waited for: while one context has the graphs, a second one goes on at once with
    // none and builds its own. The lock is then held for the context's whole life, since the
    // graphs are moved out of the store and not copied.
    kept_lock_ = std::unique_lock<std::mutex>(kept_levels_->mutex_, std::try_to_lock);
    if (!kept_lock_.owns_lock()) return;
    auto& held = kept_levels_->held_;
    if (!held) held = std::make_unique<KeptLevelGraphs::Held>();
    const std::uint64_t paths_revision = model_.paths.revision().value();
    const std::uint64_t dictionary_revision = model_.destination_dictionary_revision();
    // All three must agree. The paths' revision covers the graphs, the other two cover the signing
    // limits stored with them.
    const bool holds = held->paths_revision == paths_revision && held->dictionary_revision == dictionary_revision &&
                       held->meters_per_unit == meters_per_unit_;
    if (holds) {
        levels_ = std::move(held->levels);
        local_of_slot_ = std::move(held->local_of_slot);
        level_builds_ = held->level_builds;
    }
    // Whatever was not taken is stale and is dropped here. The store is marked at once with the
    // state this context builds from, so `keep_levels` has only the levels to put back.
    held->levels.clear();
    held->paths_revision = paths_revision;
    held->dictionary_revision = dictionary_revision;
    held->meters_per_unit = meters_per_unit_;
    // The comparison waits for the first use of a level, so a context that never needs one does
    // not pay for rebuilding them all.
    check_kept_ = holds && kept_index_checks() && !levels_.empty();
}

void RouteChoiceContext::check_kept_levels() {
    // Cleared first, so the check runs once per context.
    check_kept_ = false;
    // Each graph taken is the one its points build now, part or whole level, with the
    // same signing limits and local numbers.
    std::vector<std::uint32_t> scratch;
    for (const auto& [key, kept] : levels_) {
        const LevelGraph& graph = kept.graph;
        bool same = false;
        if (graph.size() > 0) {
            // A part is rebuilt from its first point, whichever point it was first built from.
            // This counts on the build giving the points the same order from either one.
            same = same_level_graph(graph, LevelGraph::build_reachable(model_.paths, graph.nodes.front(), scratch));
        }
        // A whole level may fall into pieces that are not connected, and then its first point
        // reaches less than the graph holds; so the whole level is tried before the graph is
        // called different.
        if (!same) same = same_level_graph(graph, LevelGraph::build(model_.paths, key, scratch));
        assert(same && "a kept level graph differs from the path network: a change skipped the graph's revision");
        for (std::uint32_t p = 0; p < graph.size(); ++p) {
            assert(local_of_slot_[graph.nodes[p].slot()] == p);
            if (!graph.is_target[p]) continue;
            const auto& destination = model_.paths.node_weight(graph.nodes[p])->destination_id;
            // `signing_limits_` is not taken over from the store, so this limit is worked out from
            // the dictionary as it is now and is a real test of the kept one.
            const std::optional<float> limit =
                destination ? effective_destination_signing_distance_in_model_units(*destination) : std::nullopt;
            assert(limit == kept.limits[p] && "a kept signing limit differs: a change skipped the dictionary's revision");
            (void)limit;
        }
        (void)same;
    }
}

void RouteChoiceContext::keep_levels() {
    // An unowned lock means there was no store or another context had it. This one's levels then
    // go away with it, and the other's are left alone.
    if (!kept_lock_.owns_lock()) return;
    KeptLevelGraphs::Held& held = *kept_levels_->held_;
    held.levels = std::move(levels_);
    held.local_of_slot = std::move(local_of_slot_);
    held.level_builds = level_builds_;
}

const dest_dict::model::MembershipIndex& RouteChoiceContext::memberships() {
    // Made on first need and then held for the life of the context. A source that returns null is
    // not an error: the search for an index goes on below.
    if (!memberships_ && membership_source_) memberships_ = membership_source_();
    if (!memberships_) {
        // The index of the dictionary facts the model keeps, when they are current;
        // otherwise one made for this context.
        if (auto facts = model_.dictionary_facts->kept_facts(
                model_.destination_dictionary, model_.destination_dictionary_revision(),
                model::sign_messages::facts_units_per_metre(model_.length_unit))) {
            // The pointer leads to the index inside the facts but shares ownership of the facts as
            // a whole, so the index stays valid even if the model replaces its facts meanwhile.
            memberships_ = std::shared_ptr<const dest_dict::model::MembershipIndex>(facts, &facts->memberships);
        } else {
            memberships_ = std::make_shared<const dest_dict::model::MembershipIndex>(model_.destination_dictionary);
        }
    }
    return *memberships_;
}

std::optional<float> RouteChoiceContext::effective_destination_signing_distance_in_model_units(
    const DestinationId& destination) {
    // An entry without a value is an answer too: a destination with no limit is looked up in the
    // dictionary once, not again for each route to it.
    if (const auto it = signing_limits_.find(destination); it != signing_limits_.end()) return it->second;
    const std::optional<float> limit = destination_signing_limit(
        model_.destination_dictionary, memberships().group_ids_for_destination(destination), destination,
        meters_per_unit_);
    signing_limits_.emplace(destination, limit);
    return limit;
}

lib_utils::Result<RouteChoiceAvailability> RouteChoiceContext::route_choice_availability_for_dp(NodeIndex index) {
    const auto& paths = model_.paths;
    const auto decision_point = pn::pathpoint(paths, index);
    if (!decision_point) return std::unexpected(decision_point.error());
    RouteChoiceAvailability result;
    // A point of another kind has no routes, which is an empty result and not an error.
    if ((*decision_point)->kind != PathPointKind::DecisionPoint) return result;

    const PathPoint& dp = **decision_point;
    const LevelKey level = dp.level_key;
    // Leaving the decision point out of the view keeps a continuation from running back through
    // it, so no path holds it twice. Points of other levels are left out as well, which keeps the
    // continuation on one level.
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
        // The walk looks at no lengths and costs less than a search; a first hop from which no
        // target can be reached is passed over without searching.
        graph::depth_first(view, step.other, [&](NodeIndex n) {
            if (paths.node_weight(n)->kind == PathPointKind::TargetPoint) targets_.push_back(n);
        });
        if (targets_.empty()) continue;
        search_.search(view, step.other, length);

        for (const NodeIndex target : targets_) {
            // Being connected is not enough for a cost, because the walk ignored the lengths that
            // the search depends on.
            const auto cost = search_.cost(target);
            if (!cost) continue;
            RouteChoiceCandidate candidate;
            candidate.decision_point_id = dp.id;
            candidate.first_hop_segment_id = (*segment)->id;
            candidate.first_hop_point_id = (*first_hop)->id;
            candidate.first_hop_weight = (*segment)->weight;
            // The continuation comes first in the sum and the first segment is added last, as in
            // the searches over the compact graph. Float sums can differ with their order, and
            // both ways should give one distance: 7 onward and 3 for the first segment give 10.
            candidate.distance = *cost + (*segment)->length;
            // The path back from the target along the search's predecessors, then
            // turned around behind the decision point.
            reversed_.clear();
            for (NodeIndex n = target;;) {
                const PathPoint* point = paths.node_weight(n);
                if (point == nullptr) return std::unexpected(pn::pathpoint(paths, n).error());
                reversed_.push_back(point->id);
                // The first hop, where the search started, has no predecessor and ends the loop.
                // For a route over H and A to T the list reads T, A, H; with the decision point
                // added and the list reversed it becomes the decision point, H, A, T.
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
            // A route exactly as long as the limit stays: with a limit of 50, a distance of 50 is
            // kept and 50.5 is set aside. Without a limit nothing is.
            if (limit && candidate.distance > *limit) {
                // Read before the candidate is moved from; the braces below evaluate the move
                // first.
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
    // The pass below depends on this order: routes to one target lie together with the best in
    // front.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return cmp_route_choice_candidates(a, b) < 0; });
    const auto decision_point = pn::pathpoint(model_.paths, index);
    if (!decision_point) return std::unexpected(decision_point.error());
    if (!(*decision_point)->only_keep_best_route_per_target) return availability;

    std::vector<RouteChoiceCandidate> kept;
    for (auto& candidate : candidates) {
        // The last route kept is the best of its target, so a further route to that target has
        // lost to it. For targets A, A, B the first A and B are kept, and the second A is set
        // aside with the first one's weight and distance. Routes past their signing distance were
        // set aside earlier and take no part.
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
    if (check_kept_) check_kept_levels();
    // The entry found may hold just a part of the level; `level_reaching` erases such a part
    // before calling here when it needs the whole.
    if (const auto it = levels_.find(key); it != levels_.end()) return it->second;
    return add_level(key, LevelGraph::build(model_.paths, key, local_of_slot_));
}

const RouteChoiceContext::Level& RouteChoiceContext::level_reaching(const LevelKey& key, NodeIndex point) {
    if (check_kept_) check_kept_levels();
    if (const auto it = levels_.find(key); it != levels_.end()) {
        const LevelGraph& graph = it->second.graph;
        // The array grows with the builds, so a slot past its end belongs to no graph built so
        // far.
        const std::uint32_t local = point.slot() < local_of_slot_.size() ? local_of_slot_[point.slot()] : kNoLocalPoint;
        // All levels share the array, so a number alone proves nothing: a point numbered 3 in
        // another level's graph would also fit here. Comparing with the point stored at that
        // position settles it.
        if (local < graph.size() && graph.nodes[local] == point) return it->second;
        // A part of the level that does not hold the point: the whole level from now on.
        levels_.erase(it);
        return level(key);
    }
    // The part of the level the point reaches: a run for a few signs covers little of
    // a large network.
    return add_level(key, LevelGraph::build_reachable(model_.paths, point, local_of_slot_));
}

const RouteChoiceContext::Level& RouteChoiceContext::add_level(const LevelKey& key, LevelGraph graph) {
    // Searches are stored by local number, and a new build may renumber points. The changed count
    // tells the diagnostics that searches made earlier can no longer be taken.
    ++level_builds_;
    Level level{std::move(graph), {}};
    // One entry per local point, so that the route loops read a limit by index; it stays without a
    // value for points that are not targets and for targets without a destination or limit.
    level.limits.resize(level.graph.size());
    for (std::uint32_t p = 0; p < level.graph.size(); ++p) {
        if (!level.graph.is_target[p]) continue;
        const auto& destination = model_.paths.node_weight(level.graph.nodes[p])->destination_id;
        if (destination) level.limits[p] = effective_destination_signing_distance_in_model_units(*destination);
    }
    // The key must not be present, or the old level would stay. References to levels handed out
    // earlier remain valid, since an `unordered_map` does not move its elements when it grows.
    return levels_.emplace(key, std::move(level)).first->second;
}

// Gives room for the paths of one call. With room for 40 ids and a request for 25, the list is
// used again if no one else shares it; otherwise a new one is made and the old one lives on with
// its holders. The contents are not set, so the caller must write each slot it asked for.
std::shared_ptr<PathPointId[]> RouteChoiceContext::paths_for_overwrite(std::size_t size) {
    // Held by this context alone, no path of it is read or kept any more. (A holder on
    // another thread lets go with a release; the acquire below orders its last reads
    // before the writes that follow.)
    if (paths_ != nullptr && paths_.use_count() == 1 && size <= paths_room_) {
        std::atomic_thread_fence(std::memory_order_acquire);
        return paths_;
    }
    paths_ = path_storage_for_overwrite(size);
    // Set only when a list is made. A smaller request served from the same list does not lower it,
    // so a later larger one can still fit.
    paths_room_ = size;
    return paths_;
}

void RouteChoiceContext::count_search(const LevelSearch& search) {
    // A run that needed no queue is not counted as a search.
    if (search.queue() == LevelSearch::Queue::None) return;
    ++search_counts_.searches;
    if (search.queue() == LevelSearch::Queue::Buckets) ++search_counts_.in_buckets;
    search_counts_.points_left_out += search.left_out();
}

lib_utils::Result<std::vector<RouteChoiceCandidate>> RouteChoiceContext::available_route_choice_candidates_for_dp(
    NodeIndex index) {
    std::vector<RouteChoiceCandidate> result;
    if (auto made = available_route_choice_candidates_for_dp_into(index, result); !made) {
        // On an error the routes gathered so far are dropped with the local list.
        return std::unexpected(std::move(made).error());
    }
    return result;
}

lib_utils::Status RouteChoiceContext::available_route_choice_candidates_for_dp_into(
    NodeIndex index, std::vector<RouteChoiceCandidate>& result) {
    // Besides emptying the list, this lets go of the paths of the last call when the caller passes
    // the same vector again, so that `paths_for_overwrite` can find its storage unshared.
    result.clear();
    const auto& paths = model_.paths;
    const auto decision_point = pn::pathpoint(paths, index);
    if (!decision_point) return std::unexpected(decision_point.error());
    if ((*decision_point)->kind != PathPointKind::DecisionPoint) return {};

    const PathPoint& dp = **decision_point;
    // This must come before `local_of_slot_` is read, because building the level is what fills in
    // the numbers. The result contains the decision point, so its slot has one.
    const Level& level = level_reaching(dp.level_key, index);
    const LevelGraph& graph = level.graph;
    const std::uint32_t excluded = local_of_slot_[index.slot()];

    // One search per first hop over the level's compact graph, kept until the kept
    // routes have their paths. A first hop on another level is a route of its own when
    // it is a target, and nothing lies beyond it.
    hops_.clear();
    searched_hops_.clear();
    off_level_.clear();
    // The searches are about to be overwritten. An early return on an error would otherwise leave
    // a mark saying that they belong to a point whose results are partly gone.
    hops_searched_for_.reset();
    for (const auto& step : paths.incident(index)) {
        const auto segment = pn::pathsegment(paths, step.edge);
        if (!segment) return std::unexpected(segment.error());
        const auto first_hop = pn::pathpoint(paths, step.other);
        if (!first_hop) return std::unexpected(first_hop.error());
        if (step.other == index) continue;
        // The number counts all segments except loops back to the point, including those to
        // another level that are never searched. With the second of three hops off the level,
        // searches 0 and 2 are used and 1 is passed over. The diagnostics count in the same way,
        // which is what lets them share the searches.
        const auto hop = static_cast<std::uint32_t>(hops_.size());
        const PathSegment& s = **segment;
        const PathPoint& start = **first_hop;
        // The weight is turned into its order key once, so that the many comparisons below need no
        // float ordering. The pointers lead into the path graph and are used during this call
        // only.
        hops_.push_back({&s, &start, lib_utils::float_total_order_key(s.weight), step.other.slot()});
        if (start.level_key != dp.level_key) {
            if (start.kind != PathPointKind::TargetPoint) continue;
            // Adding zero matches the sum made elsewhere for a target that is itself the first
            // hop, whose continuation costs nothing. It also turns a length of -0.0 into 0.0,
            // which the total order would tell apart.
            const float distance = 0.0f + s.length;
            if (start.destination_id) {
                const auto limit = effective_destination_signing_distance_in_model_units(*start.destination_id);
                if (limit && distance > *limit) continue;
            }
            off_level_.push_back({&start.id, kNoLocalPoint, hop, distance});
            continue;
        }
        // All growing happens in this loop. It may move the searches, so `ahead_`, which points at
        // them, is filled only later.
        if (hop_searches_.size() <= hop) hop_searches_.resize(hop + 1);
        searched_hops_.push_back(hop);
    }
    // Where only the best route per target is kept (and the level's search keeps its
    // queue in buckets), a first hop searched after one whose segment is no longer and
    // that wins at equal distances (or whose distances can never equal its own) leaves
    // out what that one surely outdoes (`LevelSearch::run`); the searches then go
    // shortest segment first. The order the hops are searched in changes nothing else:
    // each target's routes are put in order of preference below.
    const bool best_only = dp.only_keep_best_route_per_target;
    const bool defer = best_only && graph.buckets_per_unit > 0.0;
    if (defer) {
        // Equal lengths fall back to the segment id, so the order of the searches does not depend
        // on the order of the segments in the graph.
        std::sort(searched_hops_.begin(), searched_hops_.end(), [&](std::uint32_t a, std::uint32_t b) {
            const auto c = lib_utils::float_total_cmp(hops_[a].segment->length, hops_[b].segment->length);
            return c != 0 ? c < 0 : hops_[a].segment->id < hops_[b].segment->id;
        });
    }
    bool left_out = false;
    for (std::size_t k = 0; k < searched_hops_.size(); ++k) {
        const std::uint32_t hop = searched_hops_[k];
        const Hop& later = hops_[hop];
        ahead_.clear();
        for (std::size_t e = 0; defer && e < k; ++e) {
            const Hop& earlier = hops_[searched_hops_[e]];
            // Subtracted in double precision, so that rounding to float does not blur the gap.
            // With a tie gap of 0.01, segments of 5.0 and 5.5 count as never giving equal
            // distances, and then the segment ids no longer matter.
            const bool never_equal = static_cast<double>(later.segment->length) -
                                         static_cast<double>(earlier.segment->length) >
                                     static_cast<double>(graph.tie_gap);
            const bool preferred_at_equal_distance =
                earlier.weight_key > later.weight_key ||
                (earlier.weight_key == later.weight_key && (earlier.segment->id < later.segment->id || never_equal));
            // Weight ranks before distance, so a lighter hop cannot stand in for a heavier one: an
            // earlier hop of weight 1 and length 4 is not put ahead of one of weight 2 and length
            // 6, while with the weights exchanged it is.
            if (preferred_at_equal_distance && earlier.segment->length <= later.segment->length) {
                ahead_.push_back(&hop_searches_[searched_hops_[e]]);
            }
        }
        LevelSearch& search = hop_searches_[hop];
        // `run` stands on the left of the `||` so that it is called for each hop; the other way
        // round, the first search that left something out would stop all later ones.
        left_out = search.run(graph, local_of_slot_[hops_[hop].point_slot], excluded, search_keys_, ahead_) || left_out;
        count_search(search);
    }
    // The diagnostics take these searches again only when they are whole.
    if (!left_out) {
        // Recorded after all the hops were searched, together with the count of level builds,
        // because the local numbers in the searches hold only for the graph they were run on.
        hops_searched_for_ = index;
        hops_level_build_ = level_builds_;
    }

    // The path of a route: the decision point, then the search's predecessors from the
    // first hop to the target.
    const auto path_into = [&](const Route& route, std::vector<PathPointId>& out) {
        // The path is added behind whatever the list holds, and only the new part is reversed.
        const std::size_t from = out.size();
        if (route.point == kNoLocalPoint) {
            out.push_back(*route.target);
        } else {
            const auto& search = hop_searches_[route.hop];
            for (std::uint32_t p = route.point; p != kNoLocalPoint; p = search.predecessor(p)) {
                out.push_back(graph.ids[p]);
            }
        }
        out.push_back(dp.id);
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    };
    // The preference between two routes to one target (one route per first hop and
    // target, and first hops differ in their segments, so the order is total).
    const auto preferred = [&](const Route& a, const Route& b) {
        const Hop& x = hops_[a.hop];
        const Hop& y = hops_[b.hop];
        if (x.weight_key != y.weight_key) return x.weight_key > y.weight_key;
        if (const auto c = lib_utils::float_total_cmp(a.distance, b.distance); c != 0) return c < 0;
        if (x.segment->id != y.segment->id) return x.segment->id < y.segment->id;
        if (a.hop == b.hop) return false;  // the same route
        // Paths are built only when two hops carry the same segment id, so the cost of following
        // the predecessors is rarely met while sorting.
        path_a_.clear();
        path_b_.clear();
        path_into(a, path_a_);
        path_into(b, path_b_);
        if (path_a_ != path_b_) return path_a_ < path_b_;
        return x.point->id < y.point->id;
    };

    // The kept routes, target by target in ascending id (the level's targets merged with
    // those of first hops off the level), the preferred route of each target first.
    std::sort(off_level_.begin(), off_level_.end(), [&](const Route& a, const Route& b) {
        if (*a.target != *b.target) return *a.target < *b.target;
        return preferred(a, b);
    });
    kept_.clear();
    const auto keep = [&](std::span<const Route> routes) {
        if (routes.empty()) return;
        // The routes arrive in order of preference, so the first is the best one. This holds for
        // both callers: the off-level routes are sorted before, the group just before it is
        // passed.
        if (best_only) {
            kept_.push_back(routes.front());
        } else {
            kept_.insert(kept_.end(), routes.begin(), routes.end());
        }
    };
    std::size_t next_off = 0;
    // The off-level routes of targets before `id` (all of them without an id).
    const auto keep_off_level_before = [&](const PathPointId* id) {
        // The position only moves forward, so the calls must come with ascending ids. With
        // off-level targets 2, 2, 7 and a level target 5, the call for 5 keeps the two routes to 2
        // as one group, and 7 waits for the closing call without an id.
        while (next_off < off_level_.size() && (id == nullptr || *off_level_[next_off].target < *id)) {
            std::size_t end = next_off + 1;
            while (end < off_level_.size() && *off_level_[end].target == *off_level_[next_off].target) ++end;
            keep(std::span<const Route>(off_level_).subspan(next_off, end - next_off));
            next_off = end;
        }
    };
    for (const std::uint32_t target : graph.targets_by_id) {
        const PathPointId& id = graph.ids[target];
        keep_off_level_before(&id);
        group_.clear();
        // Off-level routes to this very target join its group, so that they are ranked against the
        // routes along the level.
        for (; next_off < off_level_.size() && *off_level_[next_off].target == id; ++next_off) {
            group_.push_back(off_level_[next_off]);
        }
        const auto& limit = level.limits[target];
        for (const std::uint32_t hop : searched_hops_) {
            const LevelSearch& search = hop_searches_[hop];
            // A target is not reached when the way to it leads through the decision point, and may
            // also be missing where the search left out what an earlier hop outdoes.
            if (!search.reached(target)) continue;
            const float distance = search.cost(target) + hops_[hop].segment->length;
            if (limit && distance > *limit) continue;
            // The route stores a pointer to the id inside the level graph, so it must not outlive
            // that graph; ids are copied when the results are written.
            group_.push_back({&id, target, hop, distance});
        }
        // A handful of routes: sorted in place.
        for (std::size_t i = 1; i < group_.size(); ++i) {
            // A route moves forward only past routes it is strictly preferred to. With equal
            // weights and distances 9, 4, 6, first 4 passes 9, then 6 passes 9 and stops behind 4.
            for (std::size_t j = i; j > 0 && preferred(group_[j], group_[j - 1]); --j) {
                std::swap(group_[j], group_[j - 1]);
            }
        }
        keep(group_);
    }
    // Targets with ids above the level's last one, or all of them when the level has no targets.
    keep_off_level_before(nullptr);
    // Returning here leaves the shared path list as it is, since no room is needed.
    if (kept_.empty()) return {};

    // Every kept path in one shared list, each written from its target back.
    const auto path_size = [&](const Route& route) -> std::size_t {
        // The depth counts the steps from the first hop, so two more entries are needed, for the
        // first hop and the decision point: depth 3 makes a path of 5. An off-level route is just
        // the decision point and the target.
        return route.point == kNoLocalPoint ? 2 : std::size_t{hop_searches_[route.hop].depth(route.point)} + 2;
    };
    // Added up first so that one list holds all the paths. The second loop computes the same sizes
    // again, and the two must agree for the offsets to fit.
    std::size_t total = 0;
    for (const Route& route : kept_) total += path_size(route);
    const std::shared_ptr<PathPointId[]> storage = paths_for_overwrite(total);
    const std::shared_ptr<const PathPointId[]> shared = storage;
    result.reserve(kept_.size());
    std::size_t offset = 0;
    for (const Route& route : kept_) {
        const std::size_t size = path_size(route);
        // The slots are filled by position: for a path of 4, the decision point goes to 0, the
        // target to 3, its predecessor to 2 and the first hop to 1.
        PathPointId* const out = storage.get() + offset;
        std::construct_at(out, dp.id);
        if (route.point == kNoLocalPoint) {
            std::construct_at(out + 1, *route.target);
        } else {
            const auto& search = hop_searches_[route.hop];
            std::uint32_t p = route.point;
            for (std::size_t i = size - 1; i > 0; --i) {
                std::construct_at(out + i, graph.ids[p]);
                p = search.predecessor(p);
            }
        }
        const Hop& hop = hops_[route.hop];
        RouteChoiceCandidate& candidate = result.emplace_back();
        // The path is a window onto the shared list, which lives as long as some path refers to
        // it. Paths of 3 and 5 entries lie at offsets 0 and 3 of a list of 8.
        candidate.path = RoutePath(shared, offset, size);
        candidate.decision_point_id = dp.id;
        candidate.target_point_id = *route.target;
        candidate.first_hop_segment_id = hop.segment->id;
        candidate.first_hop_point_id = hop.point->id;
        candidate.first_hop_weight = hop.segment->weight;
        candidate.distance = route.distance;
        offset += size;
    }
    // Every slot of the unzeroed storage was written above.
    assert(offset == total);
    return {};
}

lib_utils::Result<std::vector<RouteChoiceDiagnostics>> RouteChoiceContext::route_choice_diagnostics_for_dp_id(
    const PathPointId& decision_point) {
    const auto index = pn::pathpoint_index_by_id(model_.pathpoint_id_map, decision_point);
    if (!index) return std::unexpected(index.error());
    // The slower availability is used here because it keeps the routes set aside with their
    // reasons, which the candidate list drops.
    auto availability = available_route_choice_availability_for_dp(*index);
    if (!availability) return std::unexpected(availability.error());

    auto& filtered = availability->filtered;
    // The two kinds of reason arrive one behind the other. In the candidates' order, a single
    // forward pass can match them to their targets.
    std::stable_sort(filtered.begin(), filtered.end(), [](const auto& a, const auto& b) {
        return cmp_route_choice_candidates(a.candidate, b.candidate) < 0;
    });

    std::vector<RouteChoiceDiagnostics> result;
    auto next_filtered = filtered.begin();
    const auto& candidates = availability->candidates;
    // Each round takes one target: i is its accepted route and j runs to the first route of the
    // next target. A target without any kept route gets no entry.
    for (std::size_t i = 0; i < candidates.size();) {
        const RouteChoiceCandidate& accepted = candidates[i];
        RouteChoiceDiagnostics entry;
        entry.decision_point_id = decision_point;
        entry.target_point_id = accepted.target_point_id;
        entry.accepted = accepted;
        std::size_t j = i + 1;
        for (; j < candidates.size() && candidates[j].target_point_id == accepted.target_point_id; ++j) {
            entry.rejected.push_back({candidates[j], route_choice_reject_reason(accepted, candidates[j])});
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

lib_utils::Result<std::optional<RouteChoiceDiagnostics>> RouteChoiceContext::route_choice_diagnostics_for_dp_target(
    const PathPointId& decision_point, const PathPointId& target) {
    const auto& paths = model_.paths;
    const auto index = pn::pathpoint_index_by_id(model_.pathpoint_id_map, decision_point);
    if (!index) return std::unexpected(index.error());
    const auto point = pn::pathpoint(paths, *index);
    if (!point) return std::unexpected(point.error());
    std::optional<RouteChoiceDiagnostics> none;
    const PathPoint& dp = **point;
    // No diagnostics for a point of another kind, which is not an error.
    if (dp.kind != PathPointKind::DecisionPoint) return none;

    const Level& level = level_reaching(dp.level_key, *index);
    const LevelGraph& graph = level.graph;
    const std::uint32_t excluded = local_of_slot_[index->slot()];
    // The target's local number when it is a target point of the graph searched (the
    // part of the level the decision point reaches, or the whole level).
    std::uint32_t local_target = kNoLocalPoint;
    // An unknown target id is not an error either: the local number stays unset and no route is
    // found.
    if (const auto target_index = pn::pathpoint_index_by_id(model_.pathpoint_id_map, target)) {
        const std::size_t slot = target_index->slot();
        const std::uint32_t local = slot < local_of_slot_.size() ? local_of_slot_[slot] : kNoLocalPoint;
        // The number may belong to a graph of another level, so the point at that position is
        // compared before its target flag is read.
        if (local < graph.size() && graph.nodes[local] == *target_index && graph.is_target[local] != 0) {
            local_target = local;
        }
    }

    // The target's routes through each first hop in the enumeration's order, those past
    // the signing distance set aside. The first hops are numbered and searched as for
    // the kept candidates, so that either takes the other's searches of one point.
    const bool searched = hops_searched_for_ == *index && hops_level_build_ == level_builds_;
    const bool run_searches = !searched && local_target != kNoLocalPoint;
    // The mark goes before the first search is overwritten, so that an error halfway leaves no
    // mixed searches to be taken as whole.
    if (run_searches) hops_searched_for_.reset();
    std::uint32_t hop = 0;
    RouteChoiceAvailability routes;
    for (const auto& step : paths.incident(*index)) {
        const auto segment = pn::pathsegment(paths, step.edge);
        if (!segment) return std::unexpected(segment.error());
        const auto first_hop = pn::pathpoint(paths, step.other);
        if (!first_hop) return std::unexpected(first_hop.error());
        if (step.other == *index) continue;
        // Counted before any of the skips below, so that the numbers match those of the candidate
        // call even where a hop is not used.
        const std::uint32_t this_hop = hop++;
        const PathSegment& s = **segment;
        const PathPoint& start = **first_hop;
        RouteChoiceCandidate candidate;
        std::optional<float> limit;
        if (start.level_key != dp.level_key) {
            // Nothing lies beyond a first hop on another level: a route only when it is
            // the target itself.
            if (start.kind != PathPointKind::TargetPoint || start.id != target) continue;
            candidate.distance = 0.0f + s.length;
            candidate.path = RoutePath{dp.id, start.id};
            if (start.destination_id) {
                limit = effective_destination_signing_distance_in_model_units(*start.destination_id);
            }
        } else {
            if (local_target == kNoLocalPoint) continue;
            if (run_searches) {
                if (hop_searches_.size() <= this_hop) hop_searches_.resize(this_hop + 1);
                // No earlier hops are passed, so nothing is left out on their account and the
                // searches serve any later target, whether or not the point keeps only its best
                // route.
                hop_searches_[this_hop].run(graph, local_of_slot_[step.other.slot()], excluded, search_keys_);
                count_search(hop_searches_[this_hop]);
            }
            const LevelSearch& search = hop_searches_[this_hop];
            if (!search.reached(local_target)) continue;
            candidate.distance = search.cost(local_target) + s.length;
            reversed_.clear();
            for (std::uint32_t p = local_target; p != kNoLocalPoint; p = search.predecessor(p)) {
                reversed_.push_back(graph.ids[p]);
            }
            reversed_.push_back(dp.id);
            std::reverse(reversed_.begin(), reversed_.end());
            candidate.path = RoutePath(std::span<const PathPointId>(reversed_));
            limit = level.limits[local_target];
        }
        candidate.decision_point_id = dp.id;
        candidate.target_point_id = target;
        candidate.first_hop_segment_id = s.id;
        candidate.first_hop_point_id = start.id;
        candidate.first_hop_weight = s.weight;
        if (limit && candidate.distance > *limit) {
            const float distance = candidate.distance;
            routes.filtered.push_back({std::move(candidate), {RouteChoiceFilterReason::SigningDistance{*limit, distance}}});
        } else {
            routes.candidates.push_back(std::move(candidate));
        }
    }
    if (run_searches) {
        // Set after the loop, when each hop on the level has its search.
        hops_searched_for_ = *index;
        hops_level_build_ = level_builds_;
    }
    auto& candidates = routes.candidates;
    // A target whose routes were all past the signing distance has no accepted route and gives
    // none here, just as it gets no entry in the whole list.
    if (candidates.empty()) return none;

    // Ranked as the whole list ranks them; where the point keeps only its best route,
    // the others are set aside behind the signing-distance entries.
    const auto ranked = [](const RouteChoiceCandidate& a, const RouteChoiceCandidate& b) {
        return cmp_route_choice_candidates(a, b) < 0;
    };
    std::stable_sort(candidates.begin(), candidates.end(), ranked);
    if (dp.only_keep_best_route_per_target) {
        // The reason is copied from the front route, which is never moved; the routes behind it
        // are moved out and the `resize` then drops what is left of them.
        const RouteChoiceFilterReason::KeepBestRoutePerTarget reason{candidates.front().first_hop_weight,
                                                                     candidates.front().distance};
        for (std::size_t i = 1; i < candidates.size(); ++i) routes.filtered.push_back({std::move(candidates[i]), {reason}});
        candidates.resize(1);
    }
    auto& filtered = routes.filtered;
    std::stable_sort(filtered.begin(), filtered.end(),
                     [&](const auto& a, const auto& b) { return ranked(a.candidate, b.candidate); });

    RouteChoiceDiagnostics entry;
    entry.decision_point_id = decision_point;
    entry.target_point_id = target;
    entry.accepted = candidates.front();
    // This adds nothing where only the best route is kept: the others have already gone to the
    // filtered list.
    for (std::size_t j = 1; j < candidates.size(); ++j) {
        entry.rejected.push_back({candidates[j], route_choice_reject_reason(entry.accepted, candidates[j])});
    }
    entry.filtered = std::move(filtered);
    return std::optional(std::move(entry));
}

std::optional<float> destination_signing_limit(const dest_dict::model::DestinationDictionary& dictionary,
                                               std::span<const DestinationGroupId> groups,
                                               const DestinationId& destination, float meters_per_unit) {
    std::optional<float> smallest;
    const auto consider = [&](const std::optional<float>& value) {
        // A missing or non-finite distance sets no limit and does not take part.
        if (!value || !std::isfinite(*value)) return;
        if (!smallest || lib_utils::float_total_cmp(*value, *smallest) < 0) smallest = *value;
    };
    for (const DestinationGroupId& group_id : groups) {
        const auto* group = dictionary.find_group(group_id);
        // Ids that the dictionary does not know and inactive groups are passed over.
        if (group != nullptr && group->is_active) consider(group->signing_distance_m);
    }
    // The destination's own distance competes with those of its groups and does not override them.
    // With an active group at 80, an inactive one at 50 and 120 on the destination, the result is
    // 80.
    if (const auto* record = dictionary.find_destination(destination)) consider(record->signing_distance_m);
    std::optional<float> limit;
    // Without any distance the limit stays unset instead of being zero. The distances are in
    // metres, so 80 at 0.5 metres per unit becomes 160 model units; `meters_per_unit` must not be
    // zero.
    if (smallest) limit = *smallest / meters_per_unit;
    return limit;
}

lib_utils::Result<RouteChoiceAvailability> available_route_choice_availability_for_dp(const model::Model& model,
                                                                                    NodeIndex index) {
    // The level graph, limits and searches go with this context when the call returns. A caller
    // with many points to ask about saves that work by holding one context.
    RouteChoiceContext context(model);
    return context.available_route_choice_availability_for_dp(index);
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

lib_utils::Result<std::optional<RouteChoiceDiagnostics>> route_choice_diagnostics_for_dp_target(
    const model::Model& model, const PathPointId& decision_point, const PathPointId& target) {
    RouteChoiceContext context(model);
    return context.route_choice_diagnostics_for_dp_target(decision_point, target);
}

}  // namespace lib_model::routing
