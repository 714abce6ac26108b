// The aggregation passes of the destination planner (see planner.hpp).

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

#include "lib_model/planner/destination/leaf_ids.hpp"
#include "lib_model/planner/destination/planner.hpp"
#include "lib_model/planner/destination/scoring.hpp"
#include "lib_model/planner/spare_lists.hpp"
#include "lib_utils/float_order.hpp"

namespace lib_model::messaging::destination {

namespace {

using Detail = RouteAggregationTraceDetail;

// The uses of the working list's spare lists.
struct ItemsUse;
struct AliveUse;
struct MarksUse;
struct LeafSlotsUse;

// The working list of items. Items sit in slots; a merge leaves its items' slots empty
// and appends the merged item, so the list order (surviving items in their order, the
// newest merged items last) is the order of the occupied slots. Every leaf belongs to
// exactly one item, which `leaf_slot_` records, so the items that cover a group's
// leaves are found with one look per leaf. Its lists come from this thread's spare
// lists and go back there when it ends.
class WorkingItems {
public:
    WorkingItems(std::vector<PlannerItem> items, std::size_t leaf_count)
        : slots_(std::move(items)), live_(slots_.size()) {
        alive_.assign(slots_.size(), true);
        mark_.assign(slots_.size(), 0);
        leaf_slot_.resize(leaf_count);
        for (std::uint32_t s = 0; s < slots_.size(); ++s) {
            for (const std::uint64_t leaf : slots_[s].leaf_indices) leaf_slot_[leaf] = s;
        }
    }
    ~WorkingItems() {
        SpareLists<PlannerItem, ItemsUse>::give_back(std::move(slots_));
        SpareLists<bool, AliveUse>::give_back(std::move(alive_));
        SpareLists<std::uint32_t, MarksUse>::give_back(std::move(mark_));
        SpareLists<std::uint32_t, LeafSlotsUse>::give_back(std::move(leaf_slot_));
    }
    WorkingItems(const WorkingItems&) = delete;
    WorkingItems& operator=(const WorkingItems&) = delete;

    std::size_t live_count() const { return live_; }
    PlannerItem& at(std::uint32_t slot) { return slots_[slot]; }

    // The slots of the items holding the group's leaves, ascending; empty when one of
    // them also holds a leaf outside the group. The items hold every leaf once, so the
    // covering items straddle the group exactly when their sizes add up to more than it.
    void covering(std::span<const std::uint64_t> group, std::vector<std::uint32_t>& out) {
        out.clear();
        ++stamp_;
        std::size_t total = 0;
        for (const std::uint64_t leaf : group) {
            const std::uint32_t slot = leaf_slot_[leaf];
            if (mark_[slot] == stamp_) continue;
            mark_[slot] = stamp_;
            out.push_back(slot);
            total += slots_[slot].leaf_indices.size();
        }
        if (total != group.size()) {
            out.clear();
            return;
        }
        std::sort(out.begin(), out.end());
    }

    // The items in `slots` give way to `item`; they stay in their slots (for
    // `live_slots` taken earlier) but no longer count.
    void replace(std::span<const std::uint32_t> slots, PlannerItem item) {
        for (const std::uint32_t slot : slots) alive_[slot] = false;
        const auto slot = static_cast<std::uint32_t>(slots_.size());
        for (const std::uint64_t leaf : item.leaf_indices) leaf_slot_[leaf] = slot;
        slots_.push_back(std::move(item));
        alive_.push_back(true);
        mark_.push_back(0);
        live_ = live_ - slots.size() + 1;
    }

    // The slots of the items in list order.
    std::vector<std::uint32_t> live_slots() const {
        std::vector<std::uint32_t> slots;
        slots.reserve(live_);
        for (std::uint32_t s = 0; s < slots_.size(); ++s) {
            if (alive_[s]) slots.push_back(s);
        }
        return slots;
    }

    // The items of `slots` (from `live_slots`), taken out.
    std::vector<PlannerItem> take(std::span<const std::uint32_t> slots) {
        std::vector<PlannerItem> items = SpareLists<PlannerItem, ItemsUse>::take();
        items.reserve(slots.size());
        for (const std::uint32_t s : slots) items.push_back(std::move(slots_[s]));
        return items;
    }

    // The items in list order.
    std::vector<PlannerItem> take() {
        std::vector<PlannerItem> items = SpareLists<PlannerItem, ItemsUse>::take();
        items.reserve(live_);
        for (std::size_t s = 0; s < slots_.size(); ++s) {
            if (alive_[s]) items.push_back(std::move(slots_[s]));
        }
        return items;
    }

private:
    std::vector<PlannerItem> slots_;
    std::vector<bool> alive_ = SpareLists<bool, AliveUse>::take();
    std::vector<std::uint32_t> mark_ = SpareLists<std::uint32_t, MarksUse>::take();
    std::vector<std::uint32_t> leaf_slot_ = SpareLists<std::uint32_t, LeafSlotsUse>::take();
    std::size_t live_;
    std::uint32_t stamp_ = 0;
};

struct GroupLeaves {
    std::uint32_t context = 0;
    std::span<const std::uint64_t> leaf_indices;  // ascending
};

// Each group's leaves on the face, for the groups with at least one, in group order.
struct FaceGroups {
    std::vector<std::uint64_t> leaf_indices;  // the groups' lists one after the other
    std::vector<GroupLeaves> groups;
};

// `numbers`: each leaf's destination number in `groups` (from `rank_destinations`), or
// empty to look them up.
FaceGroups leaves_by_group(const PlannerGroups& groups, std::span<const RouteLeafCandidate> leaves,
                           std::span<const std::uint32_t> numbers) {
    // Each leaf's contexts; then the (context, leaf) pairs in context order and, within
    // a context, in leaf order: bucketed when the contexts are few for the pairs,
    // otherwise put in context order a byte of the context at a time, each pass keeping
    // the order of the one before (the pairs come in leaf order). The working lists are this thread's, kept from call to call, so
    // that the faces of a whole project reuse their room instead of asking for it anew.
    thread_local std::vector<std::span<const std::uint32_t>> of_leaf;
    of_leaf.assign(leaves.size(), {});
    std::size_t pairs = 0;
    for (std::uint64_t i = 0; i < leaves.size(); ++i) {
        if (!leaves[i].destination_id) continue;
        of_leaf[i] = numbers.empty() ? groups.contexts_for(*leaves[i].destination_id) : groups.contexts_of(numbers[i]);
        pairs += of_leaf[i].size();
    }
    FaceGroups result;
    result.leaf_indices.resize(pairs);
    if (pairs == 0) return result;
    const std::size_t context_count = groups.contexts.size();
    if (context_count <= 4 * pairs + 64) {
        thread_local std::vector<std::uint32_t> start;
        start.assign(context_count + 1, 0);
        for (const auto& contexts : of_leaf) {
            for (const std::uint32_t context : contexts) ++start[context + 1];
        }
        for (std::size_t c = 0; c < context_count; ++c) {
            if (start[c + 1] != 0) result.groups.push_back({static_cast<std::uint32_t>(c), {}});
            start[c + 1] += start[c];
        }
        thread_local std::vector<std::uint32_t> next;
        next.assign(start.begin(), start.end() - 1);
        for (std::uint64_t i = 0; i < leaves.size(); ++i) {
            for (const std::uint32_t context : of_leaf[i]) result.leaf_indices[next[context]++] = i;
        }
        for (GroupLeaves& group : result.groups) {
            group.leaf_indices = std::span<const std::uint64_t>(result.leaf_indices)
                                     .subspan(start[group.context], start[group.context + 1] - start[group.context]);
        }
        return result;
    }
    thread_local std::vector<std::uint64_t> packed;  // context in the high half, leaf in the low
    packed.clear();
    for (std::uint64_t i = 0; i < leaves.size(); ++i) {
        for (const std::uint32_t context : of_leaf[i]) packed.push_back((std::uint64_t{context} << 32) | i);
    }
    thread_local std::vector<std::uint64_t> spare;
    spare.resize(packed.size());
    const int context_bits = std::bit_width(context_count - 1);
    for (int shift = 32; shift < 32 + context_bits; shift += 8) {
        std::array<std::uint32_t, 257> at{};
        for (const std::uint64_t pair : packed) ++at[((pair >> shift) & 0xFFu) + 1];
        std::partial_sum(at.begin(), at.end(), at.begin());
        for (const std::uint64_t pair : packed) spare[at[(pair >> shift) & 0xFFu]++] = pair;
        packed.swap(spare);
    }
    std::size_t begin = 0;
    for (std::size_t k = 0; k < packed.size(); ++k) {
        result.leaf_indices[k] = packed[k] & 0xFFFFFFFFu;
        if (k + 1 == packed.size() || (packed[k + 1] >> 32) != (packed[k] >> 32)) {
            const std::span<const std::uint64_t> all(result.leaf_indices);
            result.groups.push_back({static_cast<std::uint32_t>(packed[k] >> 32), all.subspan(begin, k + 1 - begin)});
            begin = k + 1;
        }
    }
    return result;
}

// Ids compared by value, inline.
bool same_id(const PathPointId& a, const PathPointId& b) { return a.as_u128() == b.as_u128(); }

// The number of distinct first hops of the leaves (`seen` is scratch).
std::uint64_t distinct_first_hops(std::span<const std::uint64_t> indices, std::span<const RouteLeafCandidate> leaves,
                                  std::vector<PathPointId>& seen) {
    seen.clear();
    for (const std::uint64_t i : indices) {
        const PathPointId& hop = leaves[i].first_hop_point_id;
        if (std::none_of(seen.begin(), seen.end(), [&](const PathPointId& s) { return same_id(s, hop); })) {
            seen.push_back(hop);
        }
    }
    return seen.size();
}

float largest_weight(float start, std::span<const std::uint64_t> indices, std::span<const RouteLeafCandidate> leaves) {
    for (const std::uint64_t i : indices) start = lib_utils::max_ignoring_nan(start, leaves[i].priority_weight);
    return start;
}

float shortest_distance(std::span<const std::uint64_t> indices, std::span<const RouteLeafCandidate> leaves) {
    float shortest = std::numeric_limits<float>::infinity();
    for (const std::uint64_t i : indices) shortest = lib_utils::min_ignoring_nan(shortest, leaves[i].distance);
    return shortest;
}

// The ids as a set: ascending without repeats.
std::vector<PathPointId> as_set(std::vector<PathPointId> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace

PreparedFace DestinationPlanner::prepare(const SignFaceRef& sign_face, const PathPointId& decision_point_id,
                                         std::vector<RouteLeafCandidate> leaves,
                                         const GroupPointMap& required_targets_by_group,
                                         const GroupPointMap& sibling_first_hops_by_group) const {
    const bool traced = detail_ == PlanDetail::Traced;
    PreparedFace face;
    face.sign_face = sign_face;
    face.decision_point_id = decision_point_id;
    face.expand_on_ambiguity = policy_.expand_on_ambiguity;
    face.mixed_first_hop_merges_forbidden = policy_.mixed_first_hop_merges_forbidden;

    // Stage 1: leaf order and one item per leaf. The order of `cmp_leaf_candidate`,
    // its keys worked out once per leaf. The working lists (`thread_local`) are this
    // thread's, reused from face to face.
    struct LeafKey {
        // The weight's total-order key negated (higher weight first) in the high half,
        // the distance's in the low half, each as an unsigned number in the same order.
        std::uint64_t weight_distance;
        bool has_destination;
        unsigned __int128 destination;
        unsigned __int128 target;
        auto operator<=>(const LeafKey&) const = default;
    };
    const auto unsigned_key = [](std::int32_t key) { return std::uint64_t{static_cast<std::uint32_t>(key) ^ 0x80000000u}; };
    thread_local std::vector<LeafKey> keys;
    keys.clear();
    for (const RouteLeafCandidate& leaf : leaves) {
        // The key of a weight lies in [INT32_MIN, INT32_MAX]; ~key reverses that order.
        keys.push_back({(unsigned_key(~lib_utils::float_total_order_key(leaf.priority_weight)) << 32) |
                            unsigned_key(lib_utils::float_total_order_key(leaf.distance)),
                        leaf.destination_id.has_value(), leaf.destination_id ? leaf.destination_id->as_u128() : 0,
                        leaf.target_point_id.as_u128()});
    }
    thread_local std::vector<std::size_t> order;
    order.resize(leaves.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable: equal keys in their positions' order.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const auto c = keys[a] <=> keys[b]; c != 0) return c < 0;
        return a < b;
    });
    // The leaves mostly come ascending by target, one per target: their positions
    // before sorting are then their targets' ranks.
    const bool targets_in_order =
        std::adjacent_find(leaves.begin(), leaves.end(), [](const auto& a, const auto& b) {
            return a.target_point_id >= b.target_point_id;
        }) == leaves.end();
    face.leaves = SpareLists<RouteLeafCandidate, FaceLeavesUse>::take();
    face.leaves.reserve(leaves.size());
    for (const std::size_t i : order) face.leaves.push_back(std::move(leaves[i]));
    SpareLists<RouteLeafCandidate, FaceLeavesUse>::give_back(std::move(leaves));
    const std::span<const RouteLeafCandidate> sorted = face.leaves;
    if (targets_in_order) {
        rank_targets_in_order(sorted, order, face.ranks);
    } else {
        rank_targets(sorted, face.ranks);
    }
    thread_local std::vector<std::uint32_t> destination_numbers;
    rank_destinations(*groups_, sorted, face.ranks, destination_numbers);
    IdSets sets(face.ranks);
    std::vector<PlannerItem> items = SpareLists<PlannerItem, ItemsUse>::take();
    items.reserve(sorted.size());
    for (std::uint64_t i = 0; i < sorted.size(); ++i) items.push_back(PlannerItem::for_leaf(i, sorted[i]));

    // Stage 2: disclosure, group by group.
    WorkingItems work(std::move(items), sorted.size());
    thread_local std::vector<std::uint32_t> covering;
    thread_local std::vector<PathPointId> hops_seen;
    const FaceGroups face_groups = leaves_by_group(*groups_, sorted, destination_numbers);
    const std::vector<GroupLeaves>& groups = face_groups.groups;
    for (const GroupLeaves& group : groups) {
        const GroupContext& ctx = groups_->contexts[group.context];
        const auto& leaf_set = group.leaf_indices;
        if (ctx.destination_count < 2 || leaf_set.size() < 2) continue;
        work.covering(leaf_set, covering);
        ++face.groups_considered;
        if (covering.empty()) continue;
        const DestinationNodeRef group_ref = DestinationNodeRef::group(ctx.group_id);
        // The group's targets and destinations on the face, worked out once for its
        // traces (all of them trace exactly the group's leaves).
        std::optional<std::vector<PathPointId>> local_targets;
        std::optional<std::vector<DestinationId>> local_destinations;
        const auto targets = [&]() -> const std::vector<PathPointId>& {
            if (!local_targets) local_targets = sets.targets(leaf_set);
            return *local_targets;
        };
        const auto destinations = [&]() -> const std::vector<DestinationId>& {
            if (!local_destinations) local_destinations = sets.destinations(leaf_set);
            return *local_destinations;
        };
        const auto group_trace = [&](AggregationReason reason, float start_weight, Detail::Kind detail) {
            return trace_with_ids(destinations(), targets(), leaf_set, group_ref, TraceStage::Disclosure, reason,
                                  start_weight, {std::move(detail)}, sorted);
        };
        const auto trace = [&](AggregationReason reason, Detail::Kind detail) {
            if (traced) face.traces.push_back(group_trace(reason, ctx.weight, std::move(detail)));
        };

        if (const auto required = required_targets_by_group.find(ctx.group_id);
            required != required_targets_by_group.end()) {
            // The map's lists are sets already (ascending, no repeats); others are made so.
            const auto& given = required->second;
            const bool is_set = std::adjacent_find(given.begin(), given.end(), [](const auto& a, const auto& b) {
                                    return a.as_u128() >= b.as_u128();
                                }) == given.end();
            const std::vector<PathPointId> made = is_set ? std::vector<PathPointId>{} : as_set(given);
            const std::vector<PathPointId>& listed = is_set ? given : made;
            // Untraced, the face's targets are only compared: not listed.
            const bool same = traced ? std::equal(listed.begin(), listed.end(), targets().begin(), targets().end(),
                                                  same_id)
                                     : sets.targets_are(leaf_set, listed);
            if (!same) {
                if (traced) {
                    const auto& local = targets();
                    std::vector<PathPointId> missing;
                    std::set_difference(listed.begin(), listed.end(), local.begin(), local.end(),
                                        std::back_inserter(missing));
                    trace(AggregationReason::Destination,
                          Detail::PartialCoverage{std::move(missing), local.size(), listed.size()});
                }
                continue;
            }
        }
        if (const auto siblings = sibling_first_hops_by_group.find(ctx.group_id);
            siblings != sibling_first_hops_by_group.end()) {
            if (traced) trace(AggregationReason::Destination, Detail::FirstHopConflict{siblings->second});
            continue;
        }

        const std::uint64_t branch_count = distinct_first_hops(leaf_set, sorted, hops_seen);
        const float shortest = shortest_distance(leaf_set, sorted);
        bool expands = policy_.expand_on_ambiguity;
        AmbiguitySource source = AmbiguitySource::Policy;
        if (ctx.expand_on_ambiguity_override == AmbiguityOverride::Expand) {
            expands = true;
            source = AmbiguitySource::OverrideExpand;
        } else if (ctx.expand_on_ambiguity_override == AmbiguityOverride::Collapse) {
            expands = false;
            source = AmbiguitySource::OverrideCollapse;
        }
        if (branch_count >= 2) {
            if (expands) {
                ++face.ambiguity_expansions;
                for (const std::uint32_t slot : covering) {
                    PlannerItem& item = work.at(slot);
                    if (item.reason == AggregationReason::Destination) item.reason = AggregationReason::Ambiguity;
                }
                trace(AggregationReason::Ambiguity, Detail::AmbiguityExpanded{branch_count, shortest, source});
                continue;
            }
            trace(AggregationReason::Destination, Detail::AmbiguitySuppressed{branch_count, shortest, source});
        }

        if (!ctx.is_active) continue;
        const auto route = representative_route_for_indices(leaf_set, sorted, true);
        if (!route) continue;
        const float distance = route->distance;
        if (ctx.signing_distance && distance > *ctx.signing_distance) continue;
        if (ctx.expand_distance && *ctx.expand_distance > distance) continue;
        const bool allow = !expands && branch_count >= 2;
        auto item = build_aggregated_item(group_ref, {leaf_set.begin(), leaf_set.end()}, AggregationReason::Distance,
                                          sorted, ctx.weight, allow);
        if (!item) continue;
        // The item holds the group's leaves (ascending without repeats already).
        if (traced) {
            face.traces.push_back(group_trace(AggregationReason::Distance, item->priority_weight,
                                              Detail::Collapsed{ctx.expand_distance, branch_count, distance}));
        }
        work.replace(covering, std::move(*item));
        ++face.groups_collapsed;
    }
    face.items = work.take();

    // The groups that capacity merges may use, with everything that stays the same from
    // round to round worked out now.
    const bool allow = !policy_.mixed_first_hop_merges_forbidden;
    face.merge_groups.reserve(groups.size());
    for (const GroupLeaves& group : groups) {
        const GroupContext& ctx = groups_->contexts[group.context];
        if (ctx.destination_count < 2 || !ctx.is_active || group.leaf_indices.size() < 2) continue;
        if (sibling_first_hops_by_group.contains(ctx.group_id)) continue;
        const auto route = representative_route_for_indices(group.leaf_indices, sorted, allow);
        if (!route) continue;
        if (ctx.signing_distance && route->distance > *ctx.signing_distance) continue;
        const DestinationNodeRef group_ref = DestinationNodeRef::group(ctx.group_id);
        auto item = build_aggregated_item(group_ref, {group.leaf_indices.begin(), group.leaf_indices.end()},
                                          AggregationReason::Capacity, sorted, ctx.weight, allow);
        if (!item) continue;
        PreparedFace::MergeGroup merge;
        merge.context = group.context;
        merge.leaf_indices.assign(group.leaf_indices.begin(), group.leaf_indices.end());
        const std::uint64_t coverage = item->leaf_indices.size();
        merge.trace.covered_leaf_count = coverage;
        merge.trace.priority_weight = largest_weight(ctx.weight, item->leaf_indices, sorted);
        merge.trace.distance = shortest_distance(item->leaf_indices, sorted);
        merge.trace.group_leaf_count = group.leaf_indices.size();
        merge.trace.coverage = coverage;
        merge.trace.depth = ctx.depth;
        merge.trace.display_ref = group_ref;
        merge.item = std::move(*item);
        face.merge_groups.push_back(std::move(merge));
    }
    return face;
}

namespace {

// The working list at one point of the capacity rounds, with the round counters and the
// number of merge traces written until then.
struct RoundsSnapshot {
    std::vector<std::uint32_t> slots;  // of the working list
    std::size_t merge_traces = 0;
    std::uint64_t capacity_rounds = 0;
    std::uint64_t merge_candidates = 0;
    std::uint64_t merges_applied = 0;
};

// Stage 4 for one capacity: overflow, output order and the plan's lists and counts.
// `owned`, when given, is `face` itself, whose leaves the plan may take over.
void finish_plan(RouteAggregationPlan& plan, std::vector<PlannerItem> items, std::optional<std::uint64_t> capacity,
                 const PreparedFace& face, PreparedFace* owned, PlanDetail detail) {
    const bool traced = detail == PlanDetail::Traced;
    const std::span<const RouteLeafCandidate> leaves = face.leaves;
    IdSets sets(face.ranks);
    // The items are large: the orders below are of their positions. The retained items
    // are the first `capacity` of the items sorted stably for retention, that is by
    // retention and then position; each list is then sorted stably for output, so that
    // items the output order ties keep their order from before: retention and position
    // where some overflow (the lists were in retention order then), position alone where
    // none does. As total orders, the lists need no stable sorts and the overflow never a
    // sort for retention of its own (only its traces come in that order).
    const auto retained_before = [&](std::uint32_t a, std::uint32_t b) {
        const auto c = cmp_item_for_retention(items[a], items[b]);
        return c != 0 ? c < 0 : a < b;
    };
    // The working lists are this thread's, reused from face to face.
    thread_local std::vector<std::uint32_t> retained;
    retained.resize(items.size());
    std::iota(retained.begin(), retained.end(), std::uint32_t{0});
    thread_local std::vector<std::uint32_t> overflow;
    overflow.clear();
    const bool overflows = capacity && items.size() > *capacity;
    if (overflows) {
        const auto cut = retained.begin() + static_cast<std::ptrdiff_t>(*capacity);
        std::nth_element(retained.begin(), cut, retained.end(), retained_before);
        overflow.assign(cut, retained.end());
        retained.erase(cut, retained.end());
        plan.face_overflow_count = overflow.size();
        std::optional<CapacityCutoff> cutoff;
        if (*capacity > 0) {
            const PlannerItem& last = items[*std::max_element(retained.begin(), retained.end(), retained_before)];
            cutoff = CapacityCutoff{last.leaf_indices.size(), last.priority_weight, last.distance};
        }
        if (traced) {
            std::vector<std::uint32_t> by_retention = overflow;
            std::sort(by_retention.begin(), by_retention.end(), retained_before);
            for (const std::uint32_t i : by_retention) {
                const PlannerItem& item = items[i];
                plan.traces.push_back(trace_for(
                    sets, item.leaf_indices, item.display_ref, TraceStage::Capacity, item.reason, item.priority_weight,
                    {Detail::CapacityOverflow{cutoff, *capacity, *capacity, plan.face_overflow_count, false}}, leaves));
            }
        }
    }
    const auto output_before = [&](std::uint32_t a, std::uint32_t b) {
        if (const auto c = cmp_item_for_output(items[a], items[b]); c != 0) return c < 0;
        return overflows ? retained_before(a, b) : a < b;
    };
    std::sort(retained.begin(), retained.end(), output_before);
    std::sort(overflow.begin(), overflow.end(), output_before);
    plan.messages.reserve(retained.size());
    for (const std::uint32_t i : retained) plan.messages.push_back(message_for(sets, items[i], traced));
    plan.overflow_messages.reserve(overflow.size());
    // The overflowing items' leaves, ascending (each leaf is in one item).
    thread_local std::vector<std::uint8_t> overflowed;
    overflowed.assign(overflow.empty() ? 0 : leaves.size(), 0);
    for (const std::uint32_t i : overflow) {
        plan.overflow_messages.push_back(message_for(sets, items[i], traced));
        for (const std::uint64_t leaf : items[i].leaf_indices) overflowed[leaf] = 1;
    }
    for (std::size_t i = 0; i < overflowed.size(); ++i) {
        if (overflowed[i] != 0) plan.overflow_target_point_ids.push_back(leaves[i].target_point_id);
    }

    plan.decision_point_id = face.decision_point_id;
    plan.leaf_count = face.leaves.size();
    if (owned != nullptr) {
        plan.leaves = std::move(owned->leaves);
    } else {
        plan.leaves = face.leaves;
    }
    plan.sign_wide_overflow_count = 0;
    plan.selected_count = plan.messages.size();
    plan.overflow_count = plan.overflow_messages.size();
    plan.sign_face = face.sign_face;
}

}  // namespace

RouteAggregationPlan DestinationPlanner::finish_for_capacities(const PreparedFace& face,
                                                               std::span<const std::uint64_t> capacities) const {
    return finish_prepared(face, nullptr, capacities);
}

RouteAggregationPlan DestinationPlanner::finish_for_capacities(PreparedFace&& face,
                                                               std::span<const std::uint64_t> capacities) const {
    return finish_prepared(face, &face, capacities);
}

RouteAggregationPlan DestinationPlanner::finish_prepared(const PreparedFace& face, PreparedFace* owned,
                                                         std::span<const std::uint64_t> capacities) const {
    assert(face.expand_on_ambiguity == policy_.expand_on_ambiguity &&
           face.mixed_first_hop_merges_forbidden == policy_.mixed_first_hop_merges_forbidden);
    assert(!capacities.empty() && std::is_sorted(capacities.begin(), capacities.end()));
    const std::span<const RouteLeafCandidate> leaves = face.leaves;

    // Stage 3: the capacity rounds of the smallest capacity. A larger capacity's rounds
    // are the first of these, up to the first point where the items fit it: its state
    // is taken there.
    WorkingItems work(owned != nullptr ? std::vector<PlannerItem>(std::move(owned->items)) : face.items, leaves.size());
    IdSets sets(face.ranks);
    std::vector<std::optional<RoundsSnapshot>> snapshots(capacities.size());
    std::vector<RouteAggregationTrace> merge_traces;
    std::uint64_t capacity_rounds = 0;
    std::uint64_t merge_candidates = 0;
    std::uint64_t merges_applied = 0;
    const auto take_snapshots = [&](bool final_state) {
        for (std::size_t k = 0; k < capacities.size(); ++k) {
            if (snapshots[k] || (!final_state && work.live_count() > capacities[k])) continue;
            snapshots[k] = RoundsSnapshot{work.live_slots(), merge_traces.size(), capacity_rounds, merge_candidates,
                                          merges_applied};
        }
    };
    const std::uint64_t smallest = capacities.front();
    take_snapshots(false);
    if (work.live_count() > smallest) {
        struct Candidate {
            std::size_t slots_begin = 0;  // in `candidate_slots`
            std::size_t slots_count = 0;
            const PreparedFace::MergeGroup* group = nullptr;
            MergeCandidateScore score;
        };
        // The working lists are this thread's, reused from face to face.
        thread_local std::vector<Candidate> candidates;
        thread_local std::vector<std::uint32_t> candidate_slots;
        thread_local std::vector<std::uint32_t> covering;
        while (work.live_count() > smallest) {
            candidates.clear();
            candidate_slots.clear();
            for (const auto& group : face.merge_groups) {
                work.covering(group.leaf_indices, covering);
                if (covering.size() < 2) continue;
                MergeCandidateScore score{covering.size() - 1,          group.trace.depth,
                                          group.trace.coverage,         group.trace.priority_weight,
                                          group.trace.distance,         group.item.display_ref};
                candidates.push_back({candidate_slots.size(), covering.size(), &group, std::move(score)});
                candidate_slots.insert(candidate_slots.end(), covering.begin(), covering.end());
            }
            // Ties keep the groups' order: candidates were added in that order, each after
            // the slots of the earlier ones.
            std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
                const auto c = cmp_merge_candidate_scores(a.score, b.score);
                return c != 0 ? c < 0 : a.slots_begin < b.slots_begin;
            });
            capacity_rounds = merges_applied + 1;
            merge_candidates += candidates.size();
            if (candidates.empty()) break;
            const Candidate& chosen = candidates.front();
            const PlannerItem& item = chosen.group->item;
            if (detail_ == PlanDetail::Traced) {
                std::vector<RouteAggregationMergeCandidateTrace> traces;
                traces.reserve(candidates.size());
                for (const Candidate& candidate : candidates) {
                    auto trace = candidate.group->trace;
                    trace.reduction = candidate.score.reduction;
                    trace.selected = candidate.score.display_ref == chosen.score.display_ref;
                    traces.push_back(std::move(trace));
                }
                const std::uint64_t before = work.live_count();
                const std::uint64_t after = before - chosen.slots_count + 1;
                merge_traces.push_back(trace_for(
                    sets, item.leaf_indices, item.display_ref, TraceStage::Capacity, AggregationReason::Capacity,
                    item.priority_weight, {Detail::CapacityMerge{std::move(traces), smallest, before, after}}, leaves));
            }
            const std::span<const std::uint32_t> slots(candidate_slots);
            work.replace(slots.subspan(chosen.slots_begin, chosen.slots_count), item);
            merges_applied = capacity_rounds;
            take_snapshots(false);
        }
    }
    take_snapshots(true);

    // Stage 4 for the first capacity that holds every item, or else the last.
    std::size_t k = 0;
    while (k + 1 < capacities.size() && snapshots[k]->slots.size() > capacities[k]) ++k;
    RoundsSnapshot& snapshot = *snapshots[k];
    RouteAggregationPlan plan;
    if (owned != nullptr) {
        plan.traces = std::move(owned->traces);
    } else {
        plan.traces = face.traces;
    }
    plan.traces.reserve(plan.traces.size() + snapshot.merge_traces);
    for (std::size_t t = 0; t < snapshot.merge_traces; ++t) {
        plan.traces.push_back(merge_traces[t]);
        plan.traces.back().detail.get_if<Detail::CapacityMerge>()->capacity = capacities[k];
    }
    plan.groups_considered = face.groups_considered;
    plan.groups_collapsed = face.groups_collapsed;
    plan.ambiguity_expansions = face.ambiguity_expansions;
    plan.capacity_rounds = snapshot.capacity_rounds;
    plan.merge_candidates = snapshot.merge_candidates;
    plan.merges_applied = snapshot.merges_applied;
    finish_plan(plan, work.take(snapshot.slots), capacities[k], face, owned, detail_);
    return plan;
}

RouteAggregationPlan DestinationPlanner::finish(const PreparedFace& face) const {
    if (policy_.capacity) {
        const std::uint64_t capacity[] = {*policy_.capacity};
        return finish_prepared(face, nullptr, capacity);
    }
    RouteAggregationPlan plan;
    plan.traces = face.traces;
    plan.groups_considered = face.groups_considered;
    plan.groups_collapsed = face.groups_collapsed;
    plan.ambiguity_expansions = face.ambiguity_expansions;
    finish_plan(plan, face.items, std::nullopt, face, nullptr, detail_);
    return plan;
}

RouteAggregationPlan DestinationPlanner::finish(PreparedFace&& face) const {
    if (policy_.capacity) {
        const std::uint64_t capacity[] = {*policy_.capacity};
        return finish_prepared(face, &face, capacity);
    }
    RouteAggregationPlan plan;
    plan.traces = std::move(face.traces);
    plan.groups_considered = face.groups_considered;
    plan.groups_collapsed = face.groups_collapsed;
    plan.ambiguity_expansions = face.ambiguity_expansions;
    finish_plan(plan, std::move(face.items), std::nullopt, face, &face, detail_);
    return plan;
}

RouteAggregationPlan DestinationPlanner::aggregate(const SignFaceRef& sign_face, const PathPointId& decision_point_id,
                                                   std::vector<RouteLeafCandidate> leaves,
                                                   const GroupPointMap& required_targets_by_group,
                                                   const GroupPointMap& sibling_first_hops_by_group) const {
    return finish(prepare(sign_face, decision_point_id, std::move(leaves), required_targets_by_group,
                          sibling_first_hops_by_group));
}

}  // namespace lib_model::messaging::destination
