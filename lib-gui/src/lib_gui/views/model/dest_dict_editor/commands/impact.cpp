/*
 * Gathers everything in a model that refers to a chosen set of destinations and destination
 * groups: snapshots of the entries, bound target points, manual messages, memberships and
 * hierarchy rows. The collecting function first settles two id lists that are sorted, free of
 * repeats and limited to ids in the dictionary. The scans after that test against these lists by
 * binary search, so the lists must be final before the first scan. The result's own methods answer
 * from the same two lists and flatten its per-node maps into single ordered lists.
 */
#include "lib_gui/views/model/dest_dict_editor/commands/impact.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "lib_model/model/model.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"

namespace lib_gui::model::dest_dict_editor::commands {

namespace sign_msg = lib_model::sign_msg;

namespace {

// Drops ids that are not keys of `existing`, then sorts before removing repeats, because
// `std::unique` only sees neighbours. For 3, 1, 3, 9 with 9 missing from the map, `kept` is 3, 1,
// 3, then 1, 3, 3, and ends as 1, 3.
template <class Id, class Map>
std::vector<Id> existing_sorted(std::span<const Id> ids, const Map& existing) {
    std::vector<Id> kept;
    kept.reserve(ids.size());
    for (const Id& id : ids) {
        if (existing.contains(id)) kept.push_back(id);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// The vector must be in ascending order; on an unsorted one the binary search can miss an id that
// is present.
template <class Id>
bool holds(const std::vector<Id>& sorted, const Id& id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// Whether the node is a destination of `destinations` or a group of `groups`.
bool selected(const DestinationNodeRef& node, const std::vector<DestinationId>& destinations,
              const std::vector<DestinationGroupId>& groups) {
    if (const auto* d = node.get_if<DestinationNodeRef::Destination>()) return holds(destinations, d->id);
    // A node that holds neither alternative gives a null pointer here and counts as not selected.
    const auto* g = node.get_if<DestinationNodeRef::Group>();
    return g != nullptr && holds(groups, g->id);
}

// Sorts each list stably by `key` and keeps the first of entries with equal keys.
template <class Map, class Key>
void sort_lists(Map& lists, Key key) {
    for (auto& [node, list] : lists) {
        // Stability decides which of several entries with one key stands first, and so which one
        // the erase below keeps: the one pushed earliest.
        std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
        list.erase(std::unique(list.begin(), list.end(),
                               [&](const auto& a, const auto& b) { return key(a) == key(b); }),
                   list.end());
    }
}

}  // namespace

std::vector<DestinationId> dedup_existing_destinations(std::span<const DestinationId> ids,
                                                       const DestinationMap& existing) {
    return existing_sorted(ids, existing);
}

std::vector<DestinationGroupId> dedup_existing_groups(std::span<const DestinationGroupId> ids,
                                                      const DestinationGroupMap& existing) {
    return existing_sorted(ids, existing);
}

// The leading 0 or 1 puts destinations before groups; within one kind, the formatted text of the
// ids decides.
std::pair<std::uint8_t, std::string> node_ref_sort_key(const DestinationNodeRef& node) {
    if (const auto* d = node.get_if<DestinationNodeRef::Destination>()) return {0, fmt::format("{}", d->id)};
    return {1, fmt::format("{}", std::get<DestinationNodeRef::Group>(node.kind).id)};
}

DestinationSelectionImpact collect_destination_selection_impact(const lib_model::model::Model& model,
                                                                std::span<const DestinationId> destination_ids,
                                                                std::span<const DestinationGroupId> group_ids,
                                                                bool include_member_destinations) {
    const auto& dictionary = model.destination_dictionary;
    DestinationSelectionImpact impact;
    impact.destination_ids = existing_sorted(destination_ids, dictionary.destinations);
    impact.group_ids = existing_sorted(group_ids, dictionary.groups);
    // A reference into the result, so members added below also appear in `destination_ids` and are
    // found by `contains_destination`.
    auto& destinations = impact.destination_ids;
    const auto& groups = impact.group_ids;

    if (include_member_destinations && !groups.empty()) {
        const std::size_t given = destinations.size();
        for (const DestinationGroupMembership& row : dictionary.memberships) {
            // A row may name a destination that the dictionary lacks. Skipping it keeps each
            // listed id present in the dictionary, which the unchecked dereference of
            // `find_destination` below depends on.
            if (holds(groups, row.group_id) && dictionary.destinations.contains(row.dest_id)) {
                destinations.push_back(row.dest_id);
            }
        }
        // Appending breaks the order that `holds` needs, so the list is sorted and freed of
        // repeats again. With 2, 5 given and members 1 and 5, it grows to 2, 5, 1, 5 and ends as
        // 1, 2, 5. An unchanged size means nothing was appended and the order still stands.
        if (destinations.size() != given) {
            std::sort(destinations.begin(), destinations.end());
            destinations.erase(std::unique(destinations.begin(), destinations.end()), destinations.end());
        }
    }

    // The ids come in ascending order, so the end of the map is the fitting place to hint at for
    // each new key.
    for (const DestinationId& id : destinations) {
        impact.destination_snapshots.emplace_hint(impact.destination_snapshots.end(), id,
                                                  *dictionary.find_destination(id));
    }
    for (const DestinationGroupId& id : groups) {
        impact.group_snapshots.emplace_hint(impact.group_snapshots.end(), id, *dictionary.find_group(id));
    }

    // With no destination selected no point could match, so the walk over all path nodes is
    // skipped.
    if (!destinations.empty()) {
        for (const auto& [index, point] : model.paths.nodes()) {
            if (point.destination_id && holds(destinations, *point.destination_id)) {
                impact.target_bindings[*point.destination_id].push_back(
                    {point.id, *point.destination_id, point.destination_id});
            }
        }
        sort_lists(impact.target_bindings, [](const TargetBindingImpact& t) { return t.target_point_id; });
    }

    // The map's index of manual messages by source: one lookup per selected node.
    const auto attach = [&](const DestinationNodeRef& node) {
        for (const SignMsgKey& key : model.sign_messages.manual_keys_for_source(node)) {
            const sign_msg::SignMsgType* message = model.sign_messages.find(key);
            // A key from the index without a message behind it is passed over, and a node whose
            // keys all end here gets no entry in the map.
            if (message == nullptr) continue;
            impact.manual_attachments[node].push_back({node, key, message->sfk().sign});
        }
    };
    for (const DestinationId& id : destinations) attach(DestinationNodeRef::destination(id));
    for (const DestinationGroupId& id : groups) attach(DestinationNodeRef::group(id));
    sort_lists(impact.manual_attachments, [](const ManualMessageAttachmentImpact& m) { return m.message_key; });

    for (const DestinationGroupMembership& row : dictionary.memberships) {
        // One matching side is enough: a row of a selected group is listed even when its
        // destination is not selected, and the other way round.
        if (holds(groups, row.group_id) || holds(destinations, row.dest_id)) impact.memberships.push_back(row);
    }
    const auto membership_key = [](const DestinationGroupMembership& m) { return std::pair(m.group_id, m.dest_id); };
    // Ordering by group and then destination brings equal rows side by side, which the
    // `std::unique` below needs; that call compares whole rows, not this key.
    std::stable_sort(impact.memberships.begin(), impact.memberships.end(),
                     [&](const auto& a, const auto& b) { return membership_key(a) < membership_key(b); });
    impact.memberships.erase(std::unique(impact.memberships.begin(), impact.memberships.end()),
                             impact.memberships.end());

    for (const DestinationHierarchyRow& row : dictionary.hierarchy_overrides) {
        // Either end can bring a row in: the group it starts from, or the node it points to, which
        // may itself be a destination or a group.
        if (holds(groups, row.from_group_id) || selected(row.to_ref, destinations, groups)) {
            impact.hierarchy_rows.push_back(row);
        }
    }
    // `DestinationNodeRef` orders as `node_ref_sort_key`: destinations first, then by id.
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

// Uses the same test as the hierarchy scan, so a destination is looked up only among destinations
// and a group only among groups.
bool DestinationSelectionImpact::contains_node(const DestinationNodeRef& node) const {
    return selected(node, destination_ids, group_ids);
}

std::vector<TargetBindingImpact> DestinationSelectionImpact::flat_target_bindings() const {
    std::vector<TargetBindingImpact> flat;
    for (const auto& [destination, list] : target_bindings) flat.insert(flat.end(), list.begin(), list.end());
    std::stable_sort(flat.begin(), flat.end(), [](const auto& a, const auto& b) {
        return std::tie(a.destination_id, a.target_point_id) < std::tie(b.destination_id, b.target_point_id);
    });
    flat.erase(std::unique(flat.begin(), flat.end(),
                           [](const auto& a, const auto& b) { return a.target_point_id == b.target_point_id; }),
               flat.end());
    return flat;
}

// Lists a message once even when it hangs on several selected nodes. The stable sort leaves
// entries of one message in the map's order, so the first node in that order is kept: (A, 7), (A,
// 9), (B, 7) sorts to (A, 7), (B, 7), (A, 9) and ends as (A, 7), (A, 9).
std::vector<ManualMessageAttachmentImpact> DestinationSelectionImpact::flat_manual_attachments() const {
    std::vector<ManualMessageAttachmentImpact> flat;
    for (const auto& [node, list] : manual_attachments) flat.insert(flat.end(), list.begin(), list.end());
    std::stable_sort(flat.begin(), flat.end(), [](const auto& a, const auto& b) {
        return a.message_key.as_u128() < b.message_key.as_u128();
    });
    flat.erase(std::unique(flat.begin(), flat.end(),
                           [](const auto& a, const auto& b) { return a.message_key == b.message_key; }),
               flat.end());
    return flat;
}

}  // namespace lib_gui::model::dest_dict_editor::commands
