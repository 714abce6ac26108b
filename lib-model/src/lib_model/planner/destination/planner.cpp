/*
 * Prepares the group data that destination planners share and makes the items that stand for one
 * leaf or several. Building the groups runs in a fixed order: the effective hierarchy gives the
 * depths, the depths go into the contexts, the contexts are sorted, and only then are their
 * positions recorded per destination. The result is handed out as a pointer to const, so several
 * planners can hold it at once. On the item side, an aggregated item takes its hop, distance and
 * direction from the representative route, and no item is made when there is no such route.
 */
#include "lib_model/planner/destination/planner.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_set>

#include "lib_model/dest_dict/hierarchy.hpp"
#include "lib_model/dest_dict/membership_index.hpp"
#include "lib_model/planner/destination/scoring.hpp"
#include "lib_utils/float_order.hpp"

namespace lib_model::messaging::destination {

using dest_dict::model::DestinationDictionary;
using dest_dict::model::MembershipIndex;

namespace {

// Sorting comes first because `std::unique` drops only neighbouring repeats: {3, 1, 3} becomes {1,
// 3, 3}, then {1, 3}.
template <class T>
void sort_unique(std::vector<T>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// The depth of every group (see the banner): memoised, with the groups on the walk's
// current path counting 0 when met again. An explicit stack keeps long chains of
// override rows from exhausting the call stack.
std::unordered_map<DestinationGroupId, std::uint64_t> group_depths(
    const DestinationDictionary& dictionary, const std::map<DestinationGroupId, std::vector<DestinationNodeRef>>& children) {
    std::unordered_map<DestinationGroupId, std::uint64_t> memo;
    std::unordered_set<DestinationGroupId> visiting;
    struct Frame {
        DestinationGroupId group;
        // Points into the `children` map or at `kNone`, so the map must stay unchanged during the
        // walk.
        const std::vector<DestinationNodeRef>* children = nullptr;
        std::size_t next = 0;
        bool has_group_child = false;
        std::uint64_t deepest = 0;
    };
    std::vector<Frame> stack;
    static const std::vector<DestinationNodeRef> kNone;
    const auto children_of = [&](const DestinationGroupId& group) -> const std::vector<DestinationNodeRef>* {
        const auto it = children.find(group);
        return it == children.end() ? &kNone : &it->second;
    };
    for (const auto& [root, record] : dictionary.groups) {
        // A group already measured below an earlier root keeps that depth, so each group is
        // expanded once.
        if (memo.contains(root)) continue;
        visiting.insert(root);
        stack.push_back({root, children_of(root)});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.children->size()) {
                // `next` advances before any descent, so when this frame is on top again it goes
                // on with the following child.
                const DestinationNodeRef& child = (*top.children)[top.next++];
                const auto* group = child.get_if<DestinationNodeRef::Group>();
                if (group == nullptr) continue;
                // Set even for a child that counts 0, so a group whose only group child is itself
                // gets depth 0 + 1 = 1, not 0.
                top.has_group_child = true;
                std::uint64_t depth = 0;
                if (const auto found = memo.find(group->id); found != memo.end()) {
                    depth = found->second;
                } else if (!visiting.contains(group->id)) {
                    visiting.insert(group->id);
                    // The push may reallocate the stack and leave `top` dangling, hence the
                    // `continue` straight after it. The child's depth is not known yet; it reaches
                    // this frame when the child is popped.
                    stack.push_back({group->id, children_of(group->id)});
                    continue;
                }
                top.deepest = std::max(top.deepest, depth);
                continue;
            }
            // In a chain where A holds B and B holds C, C has no group child and gets 0, B gets 1
            // and A gets 2.
            const std::uint64_t depth = top.has_group_child ? top.deepest + 1 : 0;
            visiting.erase(top.group);
            memo[top.group] = depth;
            stack.pop_back();
            // Hands the finished depth to the parent, which skipped its own `deepest` update when
            // it pushed this child.
            if (!stack.empty()) stack.back().deepest = std::max(stack.back().deepest, depth);
        }
    }
    return memo;
}

}  // namespace

std::map<DestinationGroupId, std::vector<DestinationNodeRef>> effective_hierarchy_children(
    const DestinationDictionary& dictionary) {
    auto children = dest_dict::hierarchy::derive_default_hierarchy(dictionary);
    // `try_emplace` leaves derived lists as they are and adds an empty one for each group that has
    // none.
    for (const auto& [id, group] : dictionary.groups) children.try_emplace(id);
    for (const auto& row : dictionary.hierarchy_overrides) {
        if (!dictionary.groups.contains(row.from_group_id) || !dictionary.node_exists(row.to_ref)) continue;
        auto& list = children[row.from_group_id];
        // The place of an appended row doesn't matter, since each list is sorted below.
        if (std::find(list.begin(), list.end(), row.to_ref) == list.end()) list.push_back(row.to_ref);
    }
    for (auto& [id, list] : children) sort_unique(list);
    return children;
}

std::shared_ptr<const PlannerGroups> PlannerGroups::build(const DestinationDictionary& dictionary,
                                                          float units_per_metre) {
    // The temporary index lives until the inner call returns, and the contexts copy the member ids
    // out of it.
    return build(dictionary, units_per_metre, MembershipIndex(dictionary));
}

std::shared_ptr<const PlannerGroups> PlannerGroups::build(const DestinationDictionary& dictionary,
                                                          float units_per_metre, const MembershipIndex& memberships) {
    const auto depths = group_depths(dictionary, effective_hierarchy_children(dictionary));
    auto groups = std::make_shared<PlannerGroups>();
    groups->contexts.reserve(dictionary.groups.size());
    for (const auto& [id, group] : dictionary.groups) {
        GroupContext context;
        context.sort_key = group.sort_key();
        // A missing distance stays unset instead of becoming 0. With 2 units per metre, 150 m is
        // stored as 300.
        if (group.signing_distance_m) context.signing_distance = *group.signing_distance_m * units_per_metre;
        if (group.expand_distance_m) context.expand_distance = *group.expand_distance_m * units_per_metre;
        const auto members = memberships.destination_ids_for_group(id);
        context.member_destination_ids.assign(members.begin(), members.end());
        sort_unique(context.member_destination_ids);
        context.group_id = id;
        context.destination_count = members.size();
        const auto depth = depths.find(id);
        context.depth = depth == depths.end() ? 0 : depth->second;
        context.weight = static_cast<float>(group.weight);
        context.is_active = group.is_active;
        context.expand_on_ambiguity_override = group.expand_on_ambiguity_override;
        groups->contexts.push_back(std::move(context));
    }
    // Must precede the numbering below, which stores positions in this order. Groups that compare
    // equal keep the dictionary's iteration order.
    std::stable_sort(groups->contexts.begin(), groups->contexts.end(),
                     [](const GroupContext& a, const GroupContext& b) { return group_disclosure_order(a, b) < 0; });
    std::vector<DestinationId> ids;
    ids.reserve(dictionary.destinations.size());
    for (const auto& [id, destination] : dictionary.destinations) ids.push_back(id);
    // Members are added as well as the dictionary's own destinations, so the lookup of each member
    // below finds a number even if the dictionary has no record of it.
    for (const GroupContext& context : groups->contexts) {
        ids.insert(ids.end(), context.member_destination_ids.begin(), context.member_destination_ids.end());
    }
    sort_unique(ids);
    for (const DestinationId& id : ids) (void)groups->destinations.insert(id);
    std::vector<std::vector<std::uint32_t>> by_destination(ids.size());
    // Positions are visited in ascending order, which leaves each destination's list ascending
    // without a sort.
    for (std::uint32_t position = 0; position < groups->contexts.size(); ++position) {
        for (const DestinationId& member : groups->contexts[position].member_destination_ids) {
            by_destination[groups->destinations.find(member)].push_back(position);
        }
    }
    groups->context_starts.reserve(by_destination.size() + 1);
    // The leading 0 gives one more start than there are destinations, so the last one also has an
    // end. If destination 0 is in contexts 0 and 2, destination 1 in none and destination 2 in
    // context 1, the list is {0, 2, 1} and the starts are {0, 2, 2, 3}.
    groups->context_starts.push_back(0);
    for (const auto& positions : by_destination) {
        groups->context_list.insert(groups->context_list.end(), positions.begin(), positions.end());
        groups->context_starts.push_back(static_cast<std::uint32_t>(groups->context_list.size()));
    }
    return groups;
}

PlannerItem PlannerItem::for_leaf(std::uint64_t index, const RouteLeafCandidate& leaf) {
    PlannerItem item;
    item.leaf_indices = {index};
    item.first_hop_point_id = leaf.first_hop_point_id;
    item.distance = leaf.distance;
    item.priority_weight = leaf.priority_weight;
    // A leaf without a destination leaves the display reference unset.
    if (leaf.destination_id) item.display_ref = DestinationNodeRef::destination(*leaf.destination_id);
    item.reason = AggregationReason::Destination;
    item.direction = leaf.direction;
    return item;
}

DestinationPlanner DestinationPlanner::create(const DestinationDictionary& dictionary, RouteDisclosurePolicy policy,
                                              float units_per_metre) {
    return DestinationPlanner(dictionary, policy, PlannerGroups::build(dictionary, units_per_metre));
}

// Only the dictionary's address is kept, so the dictionary must outlive the planner; the groups
// are held by shared ownership.
DestinationPlanner::DestinationPlanner(const DestinationDictionary& dictionary, RouteDisclosurePolicy policy,
                                       std::shared_ptr<const PlannerGroups> groups, PlanDetail detail)
    : dictionary_(&dictionary), policy_(policy), groups_(std::move(groups)), detail_(detail) {}

// --- Supporting operations ---------------------------------------------------------------

std::optional<RepresentativeRoute> DestinationPlanner::representative_route_for_indices(
    std::span<const std::uint64_t> leaf_indices, std::span<const RouteLeafCandidate> leaves,
    bool allow_mixed_first_hops) {
    // Also protects the `front()` below, which needs at least one index.
    if (leaf_indices.empty()) return std::nullopt;
    const RouteLeafCandidate& first = leaves[leaf_indices.front()];
    const bool one_first_hop = std::all_of(leaf_indices.begin(), leaf_indices.end(), [&](std::uint64_t i) {
        return leaves[i].first_hop_point_id == first.first_hop_point_id;
    });
    if (one_first_hop) {
        RepresentativeRoute route;
        route.first_hop_point_id = first.first_hop_point_id;
        route.distance = std::numeric_limits<float>::infinity();
        for (const std::uint64_t i : leaf_indices) {
            route.distance = lib_utils::min_ignoring_nan(route.distance, leaves[i].distance);
            // The first leaf in index order that has a direction supplies it, so distance and
            // direction may come from different leaves: with distances 120 and 80 and a direction
            // only on the first, the route has 80 and that direction.
            if (!route.direction && leaves[i].direction) route.direction = leaves[i].direction;
        }
        return route;
    }
    if (!allow_mixed_first_hops) return std::nullopt;
    const RouteLeafCandidate* pick = &first;
    for (const std::uint64_t i : leaf_indices.subspan(1)) {
        // The strict comparison keeps the earlier leaf on a tie. Here all three fields come from
        // the one picked leaf, so hop, distance and direction belong together.
        if (RouteLeafCandidate::cmp_for_representative(*pick, leaves[i]) > 0) pick = &leaves[i];
    }
    return RepresentativeRoute{pick->direction, pick->first_hop_point_id, pick->distance};
}

std::optional<PlannerItem> DestinationPlanner::build_aggregated_item(const DestinationNodeRef& display_ref,
                                                                     std::vector<std::uint64_t> leaf_indices,
                                                                     AggregationReason reason,
                                                                     std::span<const RouteLeafCandidate> leaves,
                                                                     float start_weight, bool allow_mixed_first_hops) {
    // Mostly a group's leaves, ascending without repeats already.
    if (std::adjacent_find(leaf_indices.begin(), leaf_indices.end(), std::greater_equal<>{}) != leaf_indices.end()) {
        // The check looks for a neighbouring pair that doesn't rise: {2, 4, 7} skips the sort,
        // while {3, 5, 5} is reduced to {3, 5}. The order matters beyond the list itself, as the
        // representative route settles directions and ties by it.
        sort_unique(leaf_indices);
    }
    const auto route = representative_route_for_indices(leaf_indices, leaves, allow_mixed_first_hops);
    // Happens for an empty list, or for differing first hops when mixing is not allowed.
    if (!route) return std::nullopt;
    PlannerItem item;
    // The start weight is a lower bound: starting at 1.0, leaves of 0.5 and 3.0 give 3.0, and
    // leaves of 0.5 alone give 1.0.
    item.priority_weight = start_weight;
    for (const std::uint64_t i : leaf_indices) {
        item.priority_weight = lib_utils::max_ignoring_nan(item.priority_weight, leaves[i].priority_weight);
    }
    // Moved only now, because the route and the weight loop both read the list.
    item.leaf_indices = std::move(leaf_indices);
    item.first_hop_point_id = route->first_hop_point_id;
    item.distance = route->distance;
    item.direction = route->direction;
    item.display_ref = display_ref;
    item.reason = reason;
    return item;
}

}  // namespace lib_model::messaging::destination
