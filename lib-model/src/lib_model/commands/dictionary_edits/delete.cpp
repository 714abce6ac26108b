/*
 * Turns a collected impact into the item list of a delete and wraps it as one labelled batch.
 * Three side builders put together removals of nodes, rows and manual messages, with binding
 * changes where destinations go, each appending in the list order that the batch's reversed run
 * depends on. The public builders choose a side, pass its list through the identity-based dedup
 * and return no command when the list ends up empty. Everything is read from the impact, so the
 * snapshots stored in the removals are as old as the impact itself.
 */
#include "lib_model/commands/dictionary_edits/delete.hpp"

#include <tuple>
#include <unordered_set>
#include <utility>


#include "lib_model/commands/dest_dict.hpp"
#include "lib_model/commands/dictionary_edits/binding.hpp"
#include "lib_model/commands/dictionary_edits/detach.hpp"
#include "lib_model/commands/dictionary_edits/id_set.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/sign.hpp"

namespace lib_model::commands::dictionary_edits {

namespace ddc = lib_model::dest_dict::commands;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::sign::SignCmd;

namespace {

// Which rows a delete takes along: those naming its destinations, its groups, or either.
enum class RowRule : std::uint8_t { ByDestinations, ByGroups, ByEither };

// A membership goes as soon as the rule's end of it is doomed, even if the other end stays. With
// destination D1 selected and its group G1 not, the row (G1, D1) matches `ByDestinations` and
// `ByEither` but not `ByGroups`.
bool row_kept(const DestinationGroupMembership& row, const NodeSets& nodes, RowRule rule) {
    const bool by_d = nodes.destinations.contains(row.dest_id);
    const bool by_g = nodes.groups.contains(row.group_id);
    return rule == RowRule::ByDestinations ? by_d : rule == RowRule::ByGroups ? by_g : (by_d || by_g);
}

// A hierarchy row starts at a group and leads to a destination or a group, so the group test looks
// at both ends while the destination test can match only the target.
bool row_kept(const DestinationHierarchyRow& row, const NodeSets& nodes, RowRule rule) {
    const auto* to_destination = row.to_ref.get_if<DestinationNodeRef::Destination>();
    const auto* to_group = row.to_ref.get_if<DestinationNodeRef::Group>();
    const bool by_d = to_destination != nullptr && nodes.destinations.contains(to_destination->id);
    const bool by_g = nodes.groups.contains(row.from_group_id) ||
                      (to_group != nullptr && nodes.groups.contains(to_group->id));
    return rule == RowRule::ByDestinations ? by_d : rule == RowRule::ByGroups ? by_g : (by_d || by_g);
}

void append(std::vector<CompositeItem>& items, std::vector<CompositeItem> more) {
    // An empty list takes over the other's storage whole; otherwise the items are moved across one
    // by one, keeping their order behind the existing ones.
    if (items.empty()) {
        items = std::move(more);
        return;
    }
    items.insert(items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Adds memberships before hierarchy rows, which makes the hierarchy rows the first to go when the
// batch runs from its end.
void append_rows(std::vector<CompositeItem>& items, const DestinationSelectionImpact& impact, RowRule rule) {
    // `NodeSets` holds references to these two sets, so both must stay alive as long as `nodes` is
    // used.
    const IdSet<DestinationId> destinations{std::span<const DestinationId>(impact.destination_ids)};
    const IdSet<DestinationGroupId> groups{std::span<const DestinationGroupId>(impact.group_ids)};
    const NodeSets nodes{destinations, groups};
    for (const DestinationGroupMembership& row : impact.memberships) {
        if (row_kept(row, nodes, rule)) {
            items.push_back(CompositeItem{ddc::DestinationMembershipCmd{ddc::DestinationMembershipCmd::Remove{row}}});
        }
    }
    for (const DestinationHierarchyRow& row : impact.hierarchy_rows) {
        if (row_kept(row, nodes, rule)) {
            items.push_back(CompositeItem{
                ddc::DestinationHierarchyOverrideCmd{ddc::DestinationHierarchyOverrideCmd::Remove{row}}});
        }
    }
}

// Removals of the destinations, their bindings, their manual messages and their rows.
std::vector<CompositeItem> destination_side(const DestinationSelectionImpact& impact) {
    std::vector<CompositeItem> items = destination_remove_items(impact.destination_ids, impact);
    append(items, unbind_destination_binding_items(impact));
    append(items, detach_manual_message_items(impact, GroupDeleteScope::Destinations));
    append_rows(items, impact, RowRule::ByDestinations);
    return items;
}

// Leaves out the binding items that the other two sides add: the destinations survive here, so the
// points bound to them keep their bindings.
std::vector<CompositeItem> group_side(const DestinationSelectionImpact& impact) {
    std::vector<CompositeItem> items = group_remove_items(impact.group_ids, impact);
    append(items, detach_manual_message_items(impact, GroupDeleteScope::GroupOnly));
    append_rows(items, impact, RowRule::ByGroups);
    return items;
}

// Makes one pass with `ByEither` instead of joining the two other sides. A membership between a
// doomed group and a doomed destination matches both single rules, so joined lists would name it
// twice. Groups are listed after destinations and are therefore removed before them.
std::vector<CompositeItem> both_sides(const DestinationSelectionImpact& impact) {
    std::vector<CompositeItem> items = destination_remove_items(impact.destination_ids, impact);
    append(items, group_remove_items(impact.group_ids, impact));
    append(items, unbind_destination_binding_items(impact));
    append(items, detach_manual_message_items(impact, GroupDeleteScope::All));
    append_rows(items, impact, RowRule::ByEither);
    return items;
}

}  // namespace

std::vector<CompositeItem> destination_remove_items(std::span<const DestinationId> ids,
                                                    const DestinationSelectionImpact& impact) {
    std::vector<CompositeItem> items;
    items.reserve(ids.size());
    for (const DestinationId& id : ids) {
        const auto snapshot = impact.destination_snapshots.find(id);
        // The removal carries a copy of the record, so an id without a snapshot has nothing to
        // build it from and is passed over. The result can be shorter than `ids`.
        if (snapshot == impact.destination_snapshots.end()) continue;
        items.push_back(CompositeItem{ddc::DestinationCmd{ddc::DestinationCmd::Remove{id, snapshot->second}}});
    }
    return items;
}

std::vector<CompositeItem> group_remove_items(std::span<const DestinationGroupId> ids,
                                              const DestinationSelectionImpact& impact) {
    std::vector<CompositeItem> items;
    items.reserve(ids.size());
    for (const DestinationGroupId& id : ids) {
        const auto snapshot = impact.group_snapshots.find(id);
        // Skipped for the same reason as a destination without a snapshot: there is no record to
        // put in the removal.
        if (snapshot == impact.group_snapshots.end()) continue;
        items.push_back(CompositeItem{ddc::DestinationGroupCmd{ddc::DestinationGroupCmd::Remove{id, snapshot->second}}});
    }
    return items;
}

// Tests the item's command type first and its action second. A known command with another action,
// such as a create, leaves the chain without returning and falls to rule 0. Each rule number
// belongs to one kind of item, so equal ids in different kinds never compare equal.
CompositeItemIdentity composite_item_identity(const CompositeItem& item) {
    using Identity = CompositeItemIdentity;
    if (const auto* command = item.get_if<ddc::DestinationCmd>()) {
        if (const auto* remove = command->get_if<ddc::DestinationCmd::Remove>()) return {1, remove->id.uuid(), {}, {}};
    } else if (const auto* command = item.get_if<ddc::DestinationGroupCmd>()) {
        if (const auto* remove = command->get_if<ddc::DestinationGroupCmd::Remove>()) {
            return {2, remove->id.uuid(), {}, {}};
        }
    } else if (const auto* command = item.get_if<ddc::DestinationMembershipCmd>()) {
        if (const auto* remove = command->get_if<ddc::DestinationMembershipCmd::Remove>()) {
            return {3, remove->row.group_id.uuid(), remove->row.dest_id.uuid(), {}};
        }
    } else if (const auto* command = item.get_if<ddc::DestinationHierarchyOverrideCmd>()) {
        if (const auto* remove = command->get_if<ddc::DestinationHierarchyOverrideCmd::Remove>()) {
            // The target's kind gets its own number, 4 for a destination and 5 for a group, so
            // rows from one group to two targets with equal id values stay apart.
            const auto& to = remove->row.to_ref;
            if (const auto* destination = to.get_if<DestinationNodeRef::Destination>()) {
                return {4, remove->row.from_group_id.uuid(), destination->id.uuid(), {}};
            }
            return {5, remove->row.from_group_id.uuid(), to.get_if<DestinationNodeRef::Group>()->id.uuid(), {}};
        }
    } else if (const auto* command = item.get_if<PathPointCmd>()) {
        if (const auto* set = command->get_if<PathPointCmd::PathPointSetDestination>()) {
            // Setting a new destination and clearing it are separate identities. Two changes of
            // point P1, one to D1 and one to nothing, give (6, P1, D1) and (7, P1), and both are
            // kept.
            if (set->after) return {6, set->point.uuid(), set->after->uuid(), {}};
            return {7, set->point.uuid(), {}, {}};
        }
    } else if (const auto* command = item.get_if<SignCmd>()) {
        if (const auto* remove = command->get_if<SignCmd::SignMsgManualRemove>()) return {8, remove->key.uuid(), {}, {}};
    }
    // The text is built only here, which spares the id-named items the cost of formatting.
    return Identity{0, {}, {}, lib_model::commands::debug_text(item)};
}

// Works in two passes: the first marks repeats, the second closes the gaps in place. A later equal
// item is dropped even where its unnamed parts, such as a snapshot, differ.
std::vector<CompositeItem> dedup_composite_items(std::vector<CompositeItem> items) {
    // Items named by ids are told apart by their identities in an open-addressing hash
    // table (in order, so the first of equal ones is kept); the rest by their debug forms.
    struct Keyed {
        // The identity without its text, small enough to copy and compare cheaply. Rule 0 must not
        // be put in here, as its two ids are blank for every item.
        std::uint8_t rule;
        lib_utils::Uuid first;
        lib_utils::Uuid second;
        bool operator==(const Keyed&) const = default;
    };
    const auto hash = [](const Keyed& k) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull * (k.rule + 1u);
        for (const std::uint64_t part : {k.first.high(), k.first.low(), k.second.high(), k.second.low()}) {
            h ^= part + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        }
        // Folds the high bits into the low ones, because the slot is taken from the low bits
        // alone.
        return h ^ (h >> 29);
    };
    // The size stays a power of two so that `& (capacity - 1)` can stand for a modulo. It is also
    // at least twice the item count, so an empty slot is always left to end a probe. For 20 items
    // it grows 16, 32, 64.
    std::size_t capacity = 16;
    while (capacity < 2 * items.size()) capacity *= 2;
    std::vector<Keyed> keys;
    keys.reserve(items.size());
    std::vector<std::uint32_t> slots(capacity, 0);  // 0: empty, else index into `keys` + 1
    const auto insert = [&](const Keyed& key) {
        // Probes linearly from the hashed slot and wraps at the end. The first empty slot proves
        // the key new; the third distinct key is stored as 3 and read back as `keys[2]`.
        for (std::size_t slot = hash(key) & (capacity - 1);; slot = (slot + 1) & (capacity - 1)) {
            if (slots[slot] == 0) {
                keys.push_back(key);
                slots[slot] = static_cast<std::uint32_t>(keys.size());
                return true;
            }
            if (keys[slots[slot] - 1] == key) return false;
        }
    };
    std::vector<bool> repeated(items.size(), false);
    std::unordered_set<std::string> debug_forms;
    for (std::size_t i = 0; i < items.size(); ++i) {
        CompositeItemIdentity identity = composite_item_identity(items[i]);
        if (identity.rule == 0) {
            repeated[i] = !debug_forms.insert(std::move(identity.debug)).second;
        } else {
            repeated[i] = !insert(Keyed{identity.rule, identity.first, identity.second});
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (repeated[i]) continue;
        // `kept` never runs ahead of `i`, so the target is an item already dropped or moved from.
        // The test avoids moving an item onto itself.
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
    return items;
}

std::optional<ModelCmd> build_delete_destinations_cmd(const DestinationSelectionImpact& impact) {
    // Groups in the impact are not looked at here, so an impact holding groups alone gives no
    // command.
    if (impact.destination_ids.empty()) return std::nullopt;
    return dictionary_batch_unless_empty("history-delete-destinations", dedup_composite_items(destination_side(impact)));
}

std::optional<ModelCmd> build_delete_groups_cmd(const DestinationSelectionImpact& impact, GroupDeleteScope scope) {
    if (impact.destination_ids.empty() && impact.group_ids.empty()) return std::nullopt;
    // Stays empty for a scope outside the three cases, and an empty list gives no command. The
    // same happens with `GroupOnly` when the impact holds destinations but no groups.
    std::vector<CompositeItem> items;
    switch (scope) {
        case GroupDeleteScope::GroupOnly:
            items = group_side(impact);
            break;
        case GroupDeleteScope::Destinations:
            items = destination_side(impact);
            break;
        case GroupDeleteScope::All:
            items = both_sides(impact);
            break;
    }
    return dictionary_batch_unless_empty("history-delete-destination-groups", dedup_composite_items(std::move(items)));
}

std::optional<ModelCmd> build_delete_mixed_selection_cmd(const DestinationSelectionImpact& impact) {
    if (impact.destination_ids.empty() && impact.group_ids.empty()) return std::nullopt;
    return dictionary_batch_unless_empty("history-delete-selection", dedup_composite_items(both_sides(impact)));
}

}  // namespace lib_model::commands::dictionary_edits
