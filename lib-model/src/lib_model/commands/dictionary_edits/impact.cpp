/*
 * Reads the model once and gathers what a set of destinations and groups touches: copies of their
 * records, the points bound to them, their manual messages, and their membership and hierarchy
 * rows. Groups are settled first, since their members may widen the destination list, and the
 * later scans use the final id sets. Lists are sorted and stripped of repeats on the way. The
 * `contains_` queries rely on that order, because they search the id lists by halves.
 */
#include "lib_model/commands/dictionary_edits/impact.hpp"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "lib_model/commands/dictionary_edits/id_set.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"

namespace lib_model::commands::dictionary_edits {

namespace sign_msg = lib_model::sign_msg;

namespace {

// Sorts (id, record) pairs by id and keeps one of each id.
template <class Pairs>
void sort_once(Pairs& pairs) {
    // `std::unique` drops only neighbours, so the sort has to come first.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                pairs.end());
}

// The stored ones among `ids` with their records, ascending by id, each once: a search
// per id, or for many ids one walk along the map in step with them.
template <class Id, class Map>
std::vector<std::pair<Id, const typename Map::mapped_type*>> existing_records(std::span<const Id> ids,
                                                                              const Map& records) {
    // The caller's ids may be unordered or repeated; the walk below and the hinted inserts later
    // both need them ascending and single.
    std::vector<Id> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<std::pair<Id, const typename Map::mapped_type*>> found;
    found.reserve(sorted.size());
    // Few ids against a large map are looked up singly. With 1000 records, 10 ids give 160 and
    // take the lookups, while 100 ids give 1600 and take the walk.
    if (sorted.size() * 16 < records.size()) {
        for (const Id& id : sorted) {
            const auto it = records.find(id);
            // Keeps a pointer to the stored record, not a copy, so the map must stay unchanged
            // until `take_records` has copied it.
            if (it != records.end()) found.emplace_back(id, &it->second);
        }
        return found;
    }
    // The iterator is never set back: ids and map keys both ascend, so what was passed for one id
    // cannot match a later one. Once the map ends, the remaining ids cannot be in it either.
    auto it = records.begin();
    for (const Id& id : sorted) {
        while (it != records.end() && it->first < id) ++it;
        if (it == records.end()) break;
        if (it->first == id) found.emplace_back(id, &it->second);
    }
    return found;
}

// The ids and the copies of their records.
template <class Id, class Record, class Snapshots>
std::vector<Id> take_records(const std::vector<std::pair<Id, const Record*>>& found, Snapshots& snapshots) {
    std::vector<Id> ids;
    ids.reserve(found.size());
    for (const auto& [id, record] : found) {
        ids.push_back(id);
        // The end is the right hint because `found` ascends by id.
        snapshots.emplace_hint(snapshots.end(), id, *record);
    }
    return ids;
}

// Whether the ascending ids hold `id` (ids compared as 128-bit numbers: the same order).
template <class Id>
bool holds(const std::vector<Id>& sorted, const Id& id) {
    // The binary search below gives a meaningful answer only for ascending ids, which is how
    // `take_records` leaves them when `found` is sorted.
    if (sorted.empty()) return false;
    const auto wanted = id.as_u128();
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), wanted,
                                     [](const Id& a, unsigned __int128 b) { return a.as_u128() < b; });
    return it != sorted.end() && it->as_u128() == wanted;
}

// Whether the node is a destination of `destinations` or a group of `groups`.
bool selected(const DestinationNodeRef& node, const std::vector<DestinationId>& destinations,
              const std::vector<DestinationGroupId>& groups) {
    if (const auto* d = node.get_if<DestinationNodeRef::Destination>()) return holds(destinations, d->id);
    const auto* g = node.get_if<DestinationNodeRef::Group>();
    return g != nullptr && holds(groups, g->id);
}

}  // namespace

DestinationSelectionImpact collect_destination_selection_impact(const lib_model::model::Model& model,
                                                                std::span<const DestinationId> destination_ids,
                                                                std::span<const DestinationGroupId> group_ids,
                                                                bool include_member_destinations) {
    const auto& dictionary = model.destination_dictionary;
    DestinationSelectionImpact impact;
    // Ids unknown to the dictionary drop out here, so the group set and every later step see
    // stored groups only.
    impact.group_ids = take_records(existing_records(group_ids, dictionary.groups), impact.group_snapshots);
    const IdSet<DestinationGroupId> groups{std::span<const DestinationGroupId>(impact.group_ids)};
    auto found = existing_records(destination_ids, dictionary.destinations);
    if (include_member_destinations && !impact.group_ids.empty()) {
        const std::size_t given = found.size();
        for (const DestinationGroupMembership& row : dictionary.memberships) {
            if (!groups.contains(row.group_id)) continue;
            // A membership can name a destination the dictionary does not hold; such a row adds no
            // destination, though it is still collected with the memberships below.
            if (const Destination* member = dictionary.find_destination(row.dest_id)) {
                found.emplace_back(row.dest_id, member);
            }
        }
        // Members were added behind the sorted ids and may repeat them or each other. Given D2 and
        // D5, a group with members D5 and D1 makes D2, D5, D5, D1, which becomes D1, D2, D5. With
        // nothing added the list is already in order.
        if (found.size() != given) sort_once(found);
    }
    impact.destination_ids = take_records(found, impact.destination_snapshots);
    // Built after the members have joined, so their bindings, messages and rows are collected as
    // well.
    const IdSet<DestinationId> destinations{std::span<const DestinationId>(impact.destination_ids)};
    const NodeSets nodes{destinations, groups};

    // Without destinations no point can match, and the scan over all path nodes is saved.
    if (!impact.destination_ids.empty()) {
        std::vector<TargetBindingImpact> bindings;
        for (const auto& [index, point] : model.paths.nodes()) {
            if (point.destination_id && destinations.contains(*point.destination_id)) {
                bindings.push_back({point.id, *point.destination_id, point.destination_id});
            }
        }
        // By destination, then point; the lists go in at the map's end in that order.
        std::sort(bindings.begin(), bindings.end(), [](const auto& a, const auto& b) {
            return std::tie(a.destination_id, a.target_point_id) < std::tie(b.destination_id, b.target_point_id);
        });
        // Each turn takes one run of equal destinations. For (D1, P1), (D1, P3), (D2, P2) the
        // first covers indices 0 and 1 and fills the list of D1, the second starts at 2 and fills
        // that of D2.
        for (std::size_t i = 0; i < bindings.size();) {
            std::size_t end = i;
            while (end < bindings.size() && bindings[end].destination_id == bindings[i].destination_id) ++end;
            auto& list = impact.target_bindings.emplace_hint(impact.target_bindings.end(), bindings[i].destination_id,
                                                             std::vector<TargetBindingImpact>())
                             ->second;
            for (std::size_t k = i; k < end; ++k) {
                // The run is sorted by point, so comparing with the last one added is enough to
                // drop a repeated point.
                if (list.empty() || list.back().target_point_id != bindings[k].target_point_id) list.push_back(bindings[k]);
            }
            i = end;
        }
    }

    // The map's index of manual messages by source: one lookup per selected node. Nodes
    // come in the map's order (destinations, then groups, each ascending) and their
    // messages by key, so each list goes in at the end, already in order.
    const auto attach = [&](const DestinationNodeRef& node) {
        const auto entries = model.sign_messages.manual_entries_for_source(node);
        // A node without messages gets no entry in the map, rather than an empty list.
        if (entries.empty()) return;
        auto& list = impact.manual_attachments
                         .emplace_hint(impact.manual_attachments.end(), node,
                                       std::vector<ManualMessageAttachmentImpact>())
                         ->second;
        list.reserve(entries.size());
        for (const auto& entry : entries) list.push_back({node, entry.key, entry.message->sfk().sign});
    };
    // Destinations must go before groups, matching the map's order, for the end hint in `attach`
    // to hold.
    for (const DestinationId& id : impact.destination_ids) attach(DestinationNodeRef::destination(id));
    for (const DestinationGroupId& id : impact.group_ids) attach(DestinationNodeRef::group(id));

    for (const DestinationGroupMembership& row : dictionary.memberships) {
        // One doomed end is enough to collect the row; which rows are really removed is decided
        // later by the delete's scope.
        if (groups.contains(row.group_id) || destinations.contains(row.dest_id)) impact.memberships.push_back(row);
    }
    const auto membership_key = [](const DestinationGroupMembership& m) { return std::pair(m.group_id, m.dest_id); };
    const auto membership_less = [&](const auto& a, const auto& b) { return membership_key(a) < membership_key(b); };
    // Rows are often in order already, and the check costs one pass instead of a sort.
    if (!std::is_sorted(impact.memberships.begin(), impact.memberships.end(), membership_less)) {
        std::stable_sort(impact.memberships.begin(), impact.memberships.end(), membership_less);
    }
    // Compares with the rows' own equality, not with `membership_key`; the sort has only brought
    // rows with the same two ids together.
    impact.memberships.erase(std::unique(impact.memberships.begin(), impact.memberships.end()),
                             impact.memberships.end());

    for (const DestinationHierarchyRow& row : dictionary.hierarchy_overrides) {
        // A row is collected when it starts at a selected group or leads to any selected node, so
        // a row from an unselected group to a selected destination is included.
        if (groups.contains(row.from_group_id) || nodes.contains(row.to_ref)) {
            impact.hierarchy_rows.push_back(row);
        }
    }
    // `DestinationNodeRef` orders destinations first, then by id.
    std::stable_sort(impact.hierarchy_rows.begin(), impact.hierarchy_rows.end(), [](const auto& a, const auto& b) {
        return std::tie(a.from_group_id, a.to_ref) < std::tie(b.from_group_id, b.to_ref);
    });
    impact.hierarchy_rows.erase(std::unique(impact.hierarchy_rows.begin(), impact.hierarchy_rows.end()),
                                impact.hierarchy_rows.end());
    return impact;
}

bool DestinationSelectionImpact::contains_destination(const DestinationId& id) const {
    return holds(destination_ids, id);
}

bool DestinationSelectionImpact::contains_group(const DestinationGroupId& id) const { return holds(group_ids, id); }

bool DestinationSelectionImpact::contains_node(const DestinationNodeRef& node) const {
    // The node's kind decides which list is searched, so a group id is never looked up among the
    // destinations.
    return selected(node, destination_ids, group_ids);
}

std::vector<TargetBindingImpact> DestinationSelectionImpact::flat_target_bindings() const {
    std::vector<TargetBindingImpact> flat;
    for (const auto& [destination, list] : target_bindings) flat.insert(flat.end(), list.begin(), list.end());
    // The map runs by destination and each list by point: usually in order already.
    const auto binding_less = [](const auto& a, const auto& b) {
        return std::tie(a.destination_id, a.target_point_id) < std::tie(b.destination_id, b.target_point_id);
    };
    // The impact's fields can be filled by other means than the collector, so the order is checked
    // instead of assumed.
    if (!std::is_sorted(flat.begin(), flat.end(), binding_less)) std::stable_sort(flat.begin(), flat.end(), binding_less);
    flat.erase(std::unique(flat.begin(), flat.end(),
                           [](const auto& a, const auto& b) { return a.target_point_id == b.target_point_id; }),
               flat.end());
    return flat;
}

std::vector<ManualMessageAttachmentImpact> DestinationSelectionImpact::flat_manual_attachments() const {
    std::vector<ManualMessageAttachmentImpact> flat;
    for (const auto& [node, list] : manual_attachments) flat.insert(flat.end(), list.begin(), list.end());
    // Sorting is needed even though each list is ordered, since the lists of different nodes
    // overlap in key. If N1 holds keys 2 and 7 and N2 holds 2 and 5, the flat list becomes 2, 2,
    // 5, 7 and then 2, 5, 7. The stable sort leaves N1's entry for key 2 in front, so that is the
    // one kept.
    std::stable_sort(flat.begin(), flat.end(), [](const auto& a, const auto& b) {
        return a.message_key.as_u128() < b.message_key.as_u128();
    });
    flat.erase(std::unique(flat.begin(), flat.end(),
                           [](const auto& a, const auto& b) { return a.message_key == b.message_key; }),
               flat.end());
    return flat;
}

}  // namespace lib_model::commands::dictionary_edits
