/*
 * Turns the route candidates of a decision point into one aggregation plan per sign face.
 * Candidates are resolved per face, the targets needed across the whole sign and the first hops in
 * conflict between direction signs are gathered from them, and each face is then planned under a
 * policy derived from its sign type. The gathering must come before the planning, because planning
 * takes the paths out of the candidates. Direction signs are planned as a set and other signs one
 * by one. The entry point for a whole decision point also applies the selection overrides, which
 * the single-sign entry points leave out.
 */
#include "lib_model/generation/aggregate.hpp"

#include <algorithm>
#include <bit>
#include <iterator>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_model/generation/auto_select.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_model/sign_msg/queries.hpp"
#include "lib_utils/log.hpp"

namespace lib_model::model::sign_messages {

namespace {

constexpr std::string_view kLogTarget = "lib_model::model::sign_messages::aggregate";

namespace pn = path_network;
using messaging::destination::DestinationPlanner;
using path::PathPointKind;
using sign::sign_type::FaceConfiguration;
using sign::sign_type::SignCategory;

// An unsigned sum that overflows wraps to a value below either operand, so sum < a detects it, and
// the result is held at the maximum instead.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b;
    return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::uint64_t>::max();
    return product;
}

// Without the floor, 3 - 5 would wrap to a huge unsigned number, and a face overfilled by manual
// messages would seem to have almost unlimited room.
std::uint64_t floored_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

RouteDisclosurePolicy route_disclosure_policy_for_signface(GenerationContext& context, const SignFaceRef& face,
                                                           const sign::Sign& sign, std::uint64_t extension_steps) {
    const Model& model = context.model();
    RouteDisclosurePolicy policy;
    // The setting is in meters while the planner measures in model units: 200 m at 0.5 meters per
    // unit becomes 400 units.
    policy.default_group_disclosure_distance =
        model.default_group_disclosure_distance_m / context.routes().meters_per_unit();
    policy.expand_on_ambiguity = sign.id.category != SignCategory::Navigation;
    policy.mixed_first_hop_merges_forbidden = sign.id.category == SignCategory::Direction;
    const auto* type = model.sign_types.get(sign.id.stk);
    if (type == nullptr) return policy;
    // Manual messages take up room on the face, so both capacity branches below subtract them from
    // what the planner may fill.
    const std::uint64_t manual = context.selected_manual_count(face);
    // A fingerpost's limit ignores extension_steps, so asking again with a higher step gives the
    // same capacity.
    if (type->face_configuration == FaceConfiguration::FingerPost) {
        const std::uint64_t per_direction = type->fingerpost_config ? type->fingerpost_config->max_msg_per_dir : 0;
        policy.capacity = floored_sub(per_direction, manual);
        return policy;
    }
    if (face.face_idx < type->faces.size() && type->faces[face.face_idx].message_capacity) {
        const auto& capacity = *type->faces[face.face_idx].message_capacity;
        // With initial 4, step 2, max 7 and one manual message, two steps give 4 + 2 × 2 = 8, held
        // to 7, less 1 leaves 6. Saturating arithmetic keeps a very large step from wrapping round
        // to a small capacity.
        const std::uint64_t grown = saturating_add(capacity.initial, saturating_mul(extension_steps, capacity.step));
        policy.capacity = floored_sub(std::min(capacity.max, grown), manual);
        return policy;
    }
    OVX_DEBUG("Missing message capacity for non-fingerpost sign face {}; capacity packaging disabled for this "
              "aggregation plan",
              debug_text(face));
    return policy;
}

GroupPointMap required_target_point_ids_by_group_for_sign(GenerationContext& context,
                                                          std::span<const FaceCandidates> faces) {
    // Each target once, in ascending order, appended to its destination's groups: every
    // list comes out ascending without repeats.
    // Each face's candidates come ascending by target: the faces' lists are merged (the
    // earlier face's first among equal targets). The working lists are this thread's,
    // reused from sign to sign.
    using TargetOf = std::pair<PathPointId, DestinationId>;
    thread_local std::vector<TargetOf> targets;
    thread_local std::vector<TargetOf> merged;
    targets.clear();
    const auto by_target = [](const auto& a, const auto& b) { return a.first < b.first; };
    for (const auto& [face, candidates] : faces) {
        // Entries before middle are the merged result of the earlier faces; those from middle on
        // are added by this face. It is an offset and not an iterator because emplace_back may
        // reallocate the vector.
        const auto middle = static_cast<std::ptrdiff_t>(targets.size());
        for (const ResolvedRouteCandidate& candidate : candidates) {
            if (candidate.destination_id) targets.emplace_back(candidate.target_point_id, *candidate.destination_id);
        }
        // The merge below is only valid on two sorted runs, so the order is checked here and
        // restored if a face's candidates arrive unsorted.
        if (!std::is_sorted(targets.begin() + middle, targets.end(), by_target)) {
            std::sort(targets.begin() + middle, targets.end(), by_target);
        }
        // Nothing to merge when this face supplied the first entries or added none.
        if (middle == 0 || middle == static_cast<std::ptrdiff_t>(targets.size())) continue;
        merged.clear();
        std::merge(targets.begin(), targets.begin() + middle, targets.begin() + middle, targets.end(),
                   std::back_inserter(merged), by_target);
        // Swapping instead of copying lets both vectors keep their storage for the next merge.
        targets.swap(merged);
    }
    // The distinct targets with their destinations' numbers; then each group's list,
    // the groups taken by number (that is by id).
    thread_local std::vector<std::uint32_t> destinations;
    destinations.clear();
    thread_local std::vector<std::uint32_t> counts;
    counts.assign(context.group_count(), 0);
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Equal targets are adjacent after the merge, and the first one decides the destination
        // used. The previous slot is still intact here, since compaction writes at or before the
        // index being read.
        if (i > 0 && targets[i].first == targets[i - 1].first) continue;
        // Compacts in place: targets 3, 3, 5 leave 3, 5 in the first two slots with distinct at 2.
        // Entries beyond distinct are leftovers and must not be read. destinations runs parallel
        // to the compacted part.
        targets[distinct] = targets[i];
        const std::uint32_t destination = context.destination_number(targets[i].second);
        destinations.push_back(destination);
        // Counting first lets each group's list be reserved at its full size in the next pass, and
        // shows which groups need no entry at all.
        for (const std::uint32_t group : context.destination_group_numbers(destination)) ++counts[group];
        ++distinct;
    }
    GroupPointMap result;
    thread_local std::vector<std::vector<PathPointId>*> lists;
    // Keeps a pointer to each group's list in the result, so filling needs no map lookup. The
    // pointers are held while further groups are inserted, so the map must not move its values on
    // insertion.
    lists.assign(counts.size(), nullptr);
    for (std::uint32_t group = 0; group < counts.size(); ++group) {
        if (counts[group] == 0) continue;
        auto& list = result.emplace_hint(result.end(), context.group_id(group), std::vector<PathPointId>{})->second;
        list.reserve(counts[group]);
        lists[group] = &list;
    }
    for (std::size_t i = 0; i < distinct; ++i) {
        for (const std::uint32_t group : context.destination_group_numbers(destinations[i])) {
            auto& points = *lists[group];
            // A group listed twice for one destination would add the same target twice in a row;
            // comparing with the last entry is enough because targets come in ascending order.
            if (points.empty() || points.back() != targets[i].first) points.push_back(targets[i].first);
        }
    }
    return result;
}

GroupPointMap conflicting_first_hop_ids_by_group_for_direction_signs(GenerationContext& context,
                                                                     std::span<const SignFaceCandidates> signs) {
    // The first hops are few: numbered in ascending id order, each group gathers the
    // numbers of its destinations' first hops as a set of bits, read back in order. The
    // working lists are this thread's, reused from point to point.
    thread_local std::vector<PathPointId> hops;
    hops.clear();
    for (const auto& [key, faces] : signs) {
        for (const auto& [face, candidates] : faces) {
            for (const ResolvedRouteCandidate& candidate : candidates) {
                // Candidates without a destination are left out here and in the second pass alike,
                // so every hop looked up later is present in hops.
                if (candidate.destination_id &&
                    std::find(hops.begin(), hops.end(), candidate.first_hop_point_id) == hops.end()) {
                    hops.push_back(candidate.first_hop_point_id);
                }
            }
        }
    }
    std::sort(hops.begin(), hops.end());
    GroupPointMap result;
    // A conflict needs two different first hops within one group, which is impossible when all the
    // signs together have fewer than two.
    if (hops.size() < 2) return result;
    const auto hop_number = [&](const PathPointId& id) {
        return static_cast<std::size_t>(std::lower_bound(hops.begin(), hops.end(), id) - hops.begin());
    };
    // Rounds up to whole 64-bit words: 64 hops need one word, 65 need two. The bits form one row
    // of that many words per group.
    const std::size_t words = (hops.size() + 63) / 64;
    thread_local std::vector<std::uint64_t> bits;
    bits.assign(context.group_count() * words, 0);
    for (const auto& [key, faces] : signs) {
        for (const auto& [face, candidates] : faces) {
            std::size_t hop = 0;
            for (const ResolvedRouteCandidate& candidate : candidates) {
                if (!candidate.destination_id) continue;
                // hop remembers the previous candidate's number, so a run of candidates sharing a
                // first hop costs one binary search. Starting at 0 is valid because hops holds at
                // least two entries here.
                if (hops[hop] != candidate.first_hop_point_id) hop = hop_number(candidate.first_hop_point_id);
                const std::uint64_t bit = std::uint64_t{1} << (hop % 64);
                for (const std::uint32_t group :
                     context.destination_group_numbers(context.destination_number(*candidate.destination_id))) {
                    // Hop 70 lands in word 1 of the group's row, at bit 6. Setting a bit again
                    // changes nothing, so repeated routes over the same first hop count once.
                    bits[group * words + hop / 64] |= bit;
                }
            }
        }
    }
    for (std::uint32_t group = 0; group < context.group_count(); ++group) {
        const std::span<const std::uint64_t> set(bits.data() + group * words, words);
        std::size_t count = 0;
        for (const std::uint64_t word : set) count += static_cast<std::size_t>(std::popcount(word));
        // A group reached by a single first hop is in no conflict and gets no entry in the result.
        if (count < 2) continue;
        std::vector<PathPointId> points;
        points.reserve(count);
        for (std::size_t w = 0; w < words; ++w) {
            // word & (word - 1) clears the lowest set bit, so the loop runs once per hop in
            // ascending order: binary 1010 yields hop 1, then hop 3 of that word.
            for (std::uint64_t word = set[w]; word != 0; word &= word - 1) {
                points.push_back(hops[w * 64 + static_cast<std::size_t>(std::countr_zero(word))]);
            }
        }
        result.emplace_hint(result.end(), context.group_id(group), std::move(points));
    }
    return result;
}

lib_utils::Result<RouteAggregationPlan> route_aggregation_plan_for_signface_from_resolved_route_candidates_final(
    GenerationContext& context, const SignFaceRef& face, const sign::Sign& sign,
    std::span<ResolvedRouteCandidate> resolved, const GroupPointMap& required_targets_by_group,
    const GroupPointMap& sibling_first_hops_by_group) {
    const auto& dictionary = context.model().destination_dictionary;
    const RouteDisclosurePolicy first = route_disclosure_policy_for_signface(context, face, sign, 0);
    const DestinationPlanner planner(dictionary, first, context.planner_groups(), context.plan_detail());
    // Preparation runs once and takes the paths out of the resolved candidates, so it cannot be
    // repeated from them for a later step. Both endings below consume the prepared state instead.
    auto prepared = planner.prepare(face, sign.decision_point, route_leaf_candidates_taken_from_resolved(resolved),
                                    required_targets_by_group, sibling_first_hops_by_group);

    const auto* type = context.model().sign_types.get(sign.id.stk);
    // Growth needs a non-fingerpost face with a configured capacity and a non-zero step. Testing
    // first.capacity as well makes the dereference below valid.
    const bool grows = type != nullptr && type->face_configuration != FaceConfiguration::FingerPost &&
                       face.face_idx < type->faces.size() && type->faces[face.face_idx].message_capacity &&
                       type->faces[face.face_idx].message_capacity->step != 0 && first.capacity;
    if (!grows) return planner.finish(std::move(prepared));
    // The capacities of the extension steps while they grow. A capacity that holds every
    // item of the face leaves nothing to overflow, so the steps end there at the latest.
    std::vector<std::uint64_t> capacities{*first.capacity};
    // With initial 4, step 2, max 7, no manual messages and ten items, the list becomes 4, 6, 7;
    // step 3 gives 7 again and ends the loop. The list is strictly increasing and holds at least
    // the step 0 capacity.
    for (std::uint64_t step = 1; capacities.back() < prepared.items.size(); ++step) {
        const auto next = route_disclosure_policy_for_signface(context, face, sign, step).capacity;
        if (!next || *next <= capacities.back()) break;
        capacities.push_back(*next);
    }
    // The first step's plan, and the next while messages overflow.
    return planner.finish_for_capacities(std::move(prepared), capacities);
}

lib_utils::Result<std::vector<RouteAggregationPlan>> route_aggregation_plans_for_sign_final_from_face_candidates(
    GenerationContext& context, const SignKey& key, const sign::Sign& sign, std::span<FaceCandidates> faces,
    const GroupPointMap& sibling_first_hops_by_group) {
    // Gathered over all faces before the first one is planned, since each face must know the
    // targets the other faces reach as well as its own.
    const GroupPointMap required = required_target_point_ids_by_group_for_sign(context, faces);
    std::vector<RouteAggregationPlan> plans;
    plans.reserve(faces.size());
    for (auto& [face, candidates] : faces) {
        auto plan = route_aggregation_plan_for_signface_from_resolved_route_candidates_final(
            context, face, sign, candidates, required, sibling_first_hops_by_group);
        if (!plan) return std::unexpected(plan.error());
        plans.push_back(std::move(*plan));
    }
    // Runs after the loop because the limit spans the sign: it needs the plans of all faces
    // together and adjusts them in place.
    enforce_fingerpost_signwide_capacity(context, key, sign, plans);
    return plans;
}

lib_utils::Result<std::vector<RouteAggregationPlan>> route_aggregation_plans_for_sign_final_from_available_candidates(
    GenerationContext& context, const SignKey& key, std::span<const RouteChoiceCandidate> candidates,
    const sign::Sign& sign, lib_geometry::Pos2 decision_point_position) {
    auto faces =
        resolved_route_candidates_for_sign_from_available_candidates(context, key, candidates, sign, decision_point_position);
    if (!faces) return std::unexpected(faces.error());
    // The empty map means no sibling conflicts: this path plans the sign on its own, without
    // looking at other signs of the decision point.
    return route_aggregation_plans_for_sign_final_from_face_candidates(context, key, sign, *faces, {});
}

lib_utils::Result<std::vector<SignPlans>>
route_aggregation_plans_for_direction_signs_at_decision_point_from_available_candidates(
    GenerationContext& context, const PathPointId& decision_point, std::span<const RouteChoiceCandidate> candidates,
    lib_geometry::Pos2 decision_point_position) {
    const Model& model = context.model();
    // Collects the candidates of all direction signs before any is planned, because a first-hop
    // conflict only shows when the signs are seen together.
    std::vector<SignFaceCandidates> signs;
    std::map<SignKey, sign::Sign> copies;
    for (const SignKey& key : context.sign_keys_for_pathpoint(decision_point)) {
        const auto* held = model.signs.get(key);
        // Keys without a stored sign and signs of other categories are passed over silently, so
        // the result may hold fewer entries than the point has keys.
        if (held == nullptr || held->id.category != SignCategory::Direction) continue;
        auto faces = resolved_route_candidates_for_sign_from_available_candidates(context, key, candidates, *held,
                                                                                 decision_point_position);
        if (!faces) return std::unexpected(faces.error());
        signs.emplace_back(key, std::move(*faces));
        copies.emplace(key, *held);
    }
    const auto point = pn::pathpoint_by_id(model.paths, model.pathpoint_id_map, decision_point);
    if (!point) return std::unexpected(point.error());
    GroupPointMap siblings;
    // Without the guard, siblings stays empty and the signs are planned as if no group were
    // reached by conflicting first hops.
    if ((*point)->first_hop_consistency_aggregation_guard) {
        siblings = conflicting_first_hop_ids_by_group_for_direction_signs(context, signs);
    }
    std::vector<SignPlans> result;
    result.reserve(signs.size());
    for (auto& [key, faces] : signs) {
        // Each key in signs was added to copies in the same step above, so a miss here would mean
        // the two collections had gone out of step.
        const auto copy = copies.find(key);
        if (copy == copies.end()) return lib_utils::fail("Unable to get direction sign for key {:?}", key);
        auto plans = route_aggregation_plans_for_sign_final_from_face_candidates(context, key, copy->second, faces,
                                                                                 siblings);
        // One failing sign fails the whole decision point; plans already made for its other signs
        // are dropped.
        if (!plans) return std::unexpected(plans.error());
        result.push_back({key, copy->second, std::move(*plans)});
    }
    return result;
}

lib_utils::Result<std::vector<RouteAggregationPlan>> route_aggregation_plans_for_sign_final(GenerationContext& context,
                                                                                          const SignKey& key) {
    const Model& model = context.model();
    const auto* sign = model.signs.get(key);
    if (sign == nullptr) return lib_utils::fail("Unable to get sign for key {:?}", key);
    const auto index = pn::pathpoint_index_by_id(model.pathpoint_id_map, sign->decision_point);
    if (!index) return std::unexpected(index.error());
    const auto point = pn::pathpoint(model.paths, *index);
    if (!point) return std::unexpected(point.error());
    // Away from a decision point there are no route choices to plan from, so each face still gets
    // a plan, but an empty one, and callers can rely on one plan per face.
    if ((*point)->kind != PathPointKind::DecisionPoint) {
        std::vector<RouteAggregationPlan> plans;
        for (const SignFaceRef& face : sign_face_refs(key, *sign)) {
            plans.push_back(RouteAggregationPlan::empty(sign->decision_point, face));
        }
        return plans;
    }
    auto candidates = context.routes().available_route_choice_candidates_for_dp(*index);
    if (!candidates) return std::unexpected(candidates.error());
    // A direction sign's plan depends on its siblings, so all direction signs of the point are
    // planned and the one asked for is picked out. Planning it alone could give a different result
    // from a full generation run.
    if (sign->id.category == SignCategory::Direction) {
        auto all = route_aggregation_plans_for_direction_signs_at_decision_point_from_available_candidates(
            context, sign->decision_point, *candidates, (*point)->pos2);
        if (!all) return std::unexpected(all.error());
        for (auto& entry : *all) {
            // The entry belongs to the local result, which is discarded on return, so its plans
            // can be moved out.
            if (entry.key == key) return std::move(entry.plans);
        }
        return lib_utils::fail("Unable to get final aggregation plans for sign {:?}", key);
    }
    return route_aggregation_plans_for_sign_final_from_available_candidates(context, key, *candidates, *sign,
                                                                           (*point)->pos2);
}

lib_utils::Result<std::vector<RouteAggregationPlan>> route_aggregation_plans_for_sign_final(const Model& model,
                                                                                          const SignKey& key) {
    // Builds a context for this single call. When planning several signs, use the overload taking
    // a context, so that they share one.
    GenerationContext context(model);
    return route_aggregation_plans_for_sign_final(context, key);
}

}  // namespace lib_model::model::sign_messages

namespace lib_model::model::sign_messages {

lib_utils::Result<std::vector<SignPlans>> route_aggregation_plans_for_signs_at_decision_point(
    GenerationContext& context, graph::NodeIndex decision_point) {
    const Model& model = context.model();
    const auto point = pn::pathpoint(model.paths, decision_point);
    if (!point) return std::unexpected(point.error());
    std::vector<SignPlans> result;
    // An ordinary state and not an error: the caller gets an empty list, unlike the single-sign
    // function, which returns empty plans per face.
    if ((*point)->kind != PathPointKind::DecisionPoint) return result;
    // Computed once and passed read-only to each sign below, so all signs of the point are planned
    // from the same choices.
    const auto candidates = context.routes().available_route_choice_candidates_for_dp(decision_point);
    if (!candidates) return std::unexpected(candidates.error());
    const PathPointId id = (*point)->id;
    const lib_geometry::Pos2 position = (*point)->pos2;
    auto direction_signs = route_aggregation_plans_for_direction_signs_at_decision_point_from_available_candidates(
        context, id, *candidates, position);
    if (!direction_signs) return std::unexpected(direction_signs.error());
    // Walks the direction plans alongside the key list, so each is found without a search and
    // placed among the other signs in key order.
    auto next_direction_sign = direction_signs->begin();
    for (const SignKey& key : context.sign_keys_for_pathpoint(id)) {
        const auto* sign = model.signs.get(key);
        if (sign == nullptr) continue;
        if (sign->id.category == SignCategory::Direction) {
            // Both lists are in ascending key order.
            while (next_direction_sign != direction_signs->end() && next_direction_sign->key < key) {
                ++next_direction_sign;
            }
            if (next_direction_sign == direction_signs->end() || next_direction_sign->key != key) continue;
            // Moves the entry into the result and steps past it; a moved-from entry is not visited
            // again.
            result.push_back(std::move(*next_direction_sign++));
        } else {
            auto plans = route_aggregation_plans_for_sign_final_from_available_candidates(
                context, key, *candidates, *sign, position);
            if (!plans) return std::unexpected(plans.error());
            result.push_back({key, *sign, std::move(*plans)});
        }
        // Applies to the entry just added, so every path that reaches this line must have pushed
        // one; the skipped keys above leave by continue. It works on the stored sign copy and
        // plans, leaving the model's sign out of it.
        apply_auto_selection_overrides_for_sign(context, result.back().sign, result.back().plans);
    }
    return result;
}

}  // namespace lib_model::model::sign_messages
