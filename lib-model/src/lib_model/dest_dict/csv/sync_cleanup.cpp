/*
 * Compares the stored dictionary with what an import listed and appends the commands that remove
 * the difference. It first works out which destinations and groups go, because the later steps
 * test against those two sorted lists. Commands for whatever names a removed record come before
 * the removal of the record itself. Each appended item raises exactly one counter of the plan by
 * one, so counters and items stay in step.
 */
#include "lib_model/dest_dict/csv/sync_cleanup.hpp"

#include <algorithm>
#include <functional>
#include <utility>

namespace lib_model::dest_dict::csv {

namespace {

using lib_model::commands::CompositeItem;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::sign::SignCmd;
using model::DestinationGroupMembership;
using model::DestinationHierarchyRow;
using model::DestinationNodeRef;
namespace dc = lib_model::dest_dict::commands;

// The shifts and the addition make the result depend on the order of the two hashes. A plain
// exclusive or would give 0 for every pair of equal hashes.
std::size_t combine(std::size_t a, std::size_t b) { return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2)); }

// The stored ids that are not listed, in id order (the maps are ordered by id).
template <class Map, class Table>
auto unlisted(const Map& stored, const Table& known) {
    // Comes out in ascending order because the map is walked in order. The binary searches below
    // depend on that.
    std::vector<typename Map::key_type> ids;
    for (const auto& [id, record] : stored) {
        // An id missing from the table counts as unlisted, just like one whose entry is not marked
        // listed.
        const auto* entry = known.find(id);
        if (entry == nullptr || !entry->listed) ids.push_back(id);
    }
    return ids;
}

// Whether a stored row is not among those the memberships CSV lists.
template <class Table, class Row>
bool not_imported(const Table& rows, const Row& row) {
    const RowEntry* entry = rows.find(row);
    return entry == nullptr || !entry->imported;
}

// The list must be in ascending order, as the lists of removed ids are. An empty list gives false,
// so callers need no check of their own.
template <class Id>
bool contains_sorted(const std::vector<Id>& sorted, const Id& id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// The reference decides which list is searched, so a destination id is never looked up among
// groups. A reference of neither kind names nothing removed.
bool names_removed(const DestinationNodeRef& ref, const std::vector<DestinationId>& destinations,
                   const std::vector<DestinationGroupId>& groups) {
    if (const auto* d = ref.get_if<DestinationNodeRef::Destination>()) return contains_sorted(destinations, d->id);
    if (const auto* g = ref.get_if<DestinationNodeRef::Group>()) return contains_sorted(groups, g->id);
    return false;
}

// Sorted without repeats by `key`.
template <class Row, class Key>
void sort_unique(std::vector<Row>& rows, Key key) {
    // Sorting has to come first, since std::unique drops only neighbouring equal rows. The key
    // should cover all that row equality compares, or equal rows might not end up side by side.
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return key(a) < key(b); });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

}  // namespace

std::size_t DictionaryRowHash::operator()(const DestinationGroupMembership& row) const noexcept {
    return combine(std::hash<DestinationGroupId>{}(row.group_id), std::hash<DestinationId>{}(row.dest_id));
}

// Combines the parent group with the target, so rows that agree on both hash alike and equality
// has to settle the rest.
std::size_t DictionaryRowHash::operator()(const DestinationHierarchyRow& row) const noexcept {
    return combine(std::hash<DestinationGroupId>{}(row.from_group_id), std::hash<DestinationNodeRef>{}(row.to_ref));
}

void append_sync_cleanup_commands(const SyncCleanupInputs& inputs, std::vector<CompositeItem>& items,
                                  DestinationCsvImportPlan& plan) {
    const model::DestinationDictionary& dictionary = inputs.dictionary;

    // 1. The records the bundle no longer lists.
    std::vector<DestinationId> removed_destinations;
    // Without a destinations CSV both lists stay empty: no point, message, destination or group is
    // touched, and steps 4 and 5 depend on the memberships CSV alone.
    std::vector<DestinationGroupId> removed_groups;
    if (inputs.destinations_csv_supplied) {
        removed_destinations = unlisted(dictionary.destinations, inputs.destinations);
        removed_groups = unlisted(dictionary.groups, inputs.groups);
    }

    // 2. Points bound to a removed destination, whatever their kind, by point id.
    if (!removed_destinations.empty()) {
        // Gathered and sorted first, so the order of the items does not depend on the order of the
        // facts. Pairs compare by point, then by destination.
        std::vector<std::pair<PathPointId, DestinationId>> bindings;
        for (const DestinationCsvImportBinding& binding : inputs.facts.bindings) {
            if (contains_sorted(removed_destinations, binding.destination)) {
                bindings.emplace_back(binding.point, binding.destination);
            }
        }
        std::sort(bindings.begin(), bindings.end());
        for (const auto& [point, destination] : bindings) {
            // The command carries the destination the point is bound to now, and the empty last
            // value leaves it unbound.
            items.push_back(CompositeItem{PathPointCmd{PathPointCmd::PathPointSetDestination{point, destination, {}}}});
            ++plan.target_bindings_cleared;
        }
    }

    // 3. Manual messages whose source is a removed record, in key order.
    if (!removed_destinations.empty() || !removed_groups.empty()) {
        // Nothing sorts here, so the items follow the order of the facts, which must already be in
        // key order.
        for (const DestinationCsvImportManualSource& manual : inputs.facts.manual_sources) {
            if (!names_removed(manual.source, removed_destinations, removed_groups)) continue;
            items.push_back(CompositeItem{SignCmd{SignCmd::SignMsgManualRemove{manual.key, std::nullopt}}});
            ++plan.manual_messages_removed;
        }
    }

    // 4. Stored memberships that the memberships CSV drops or that name a removed record.
    std::vector<DestinationGroupMembership> memberships;
    for (const DestinationGroupMembership& row : dictionary.memberships) {
        // A row goes if any one reason holds, and is added once even if several do. A row the
        // memberships CSV lists still goes when its group or destination is removed.
        if ((inputs.memberships_csv_supplied && not_imported(inputs.memberships, row)) ||
            contains_sorted(removed_groups, row.group_id) || contains_sorted(removed_destinations, row.dest_id)) {
            memberships.push_back(row);
        }
    }
    sort_unique(memberships, [](const DestinationGroupMembership& m) { return std::pair(m.group_id, m.dest_id); });
    for (const DestinationGroupMembership& row : memberships) {
        items.push_back(CompositeItem{dc::DestinationMembershipCmd{dc::DestinationMembershipCmd::Remove{row}}});
        ++plan.memberships_removed;
    }

    // 5. Stored hierarchy rows, the same way.
    std::vector<DestinationHierarchyRow> hierarchy_rows;
    for (const DestinationHierarchyRow& row : dictionary.hierarchy_overrides) {
        // The parent is a group, so one list is enough for it, while the target may be a
        // destination or a group and is checked against both.
        if ((inputs.memberships_csv_supplied && not_imported(inputs.hierarchy_rows, row)) ||
            contains_sorted(removed_groups, row.from_group_id) ||
            names_removed(row.to_ref, removed_destinations, removed_groups)) {
            hierarchy_rows.push_back(row);
        }
    }
    // The key is a tuple of references into the rows being compared, so sorting copies no ids for
    // it.
    sort_unique(hierarchy_rows, [](const DestinationHierarchyRow& h) { return std::tie(h.from_group_id, h.to_ref); });
    for (const DestinationHierarchyRow& row : hierarchy_rows) {
        items.push_back(
            CompositeItem{dc::DestinationHierarchyOverrideCmd{dc::DestinationHierarchyOverrideCmd::Remove{row}}});
        ++plan.hierarchy_rows_removed;
    }

    // 6 and 7. The records themselves, destinations first, each by id.
    for (const DestinationId& id : removed_destinations) {
        // The lookup cannot miss, since the removed ids were taken from the keys of this same map
        // and the dictionary is not changed here. The command takes the stored record along with
        // its id.
        items.push_back(CompositeItem{dc::DestinationCmd{dc::DestinationCmd::Remove{id, dictionary.destinations.at(id)}}});
        ++plan.destinations_removed;
    }
    for (const DestinationGroupId& id : removed_groups) {
        // Groups follow the same pattern, and their ids come from the keys of the groups map.
        items.push_back(
            CompositeItem{dc::DestinationGroupCmd{dc::DestinationGroupCmd::Remove{id, dictionary.groups.at(id)}}});
        ++plan.groups_removed;
    }
}

}  // namespace lib_model::dest_dict::csv
