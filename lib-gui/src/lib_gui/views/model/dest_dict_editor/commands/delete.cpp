/*
 * Builds the single batch command that deletes destinations, groups or both, along with what
 * refers to them. The work starts from a DestinationSelectionImpact computed beforehand: one of
 * three side functions collects removal items for the entries, their bindings, their manual
 * messages and their table rows. The list is then stripped of duplicates and wrapped under a
 * history label. Nothing here changes the model; the callers receive a command, or nothing when
 * the selection is empty.
 */
#include "lib_gui/views/model/dest_dict_editor/commands/delete.hpp"

#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "lib_gui/views/model/dest_dict_editor/commands/binding.hpp"
#include "lib_gui/views/model/dest_dict_editor/commands/detach.hpp"
#include "lib_model/commands/dest_dict.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/sign.hpp"

namespace lib_gui::model::dest_dict_editor::commands {

namespace ddc = lib_model::dest_dict::commands;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::sign::SignCmd;

namespace {

// Which rows a delete takes along: those naming its destinations, its groups, or either.
enum class RowRule : std::uint8_t { ByDestinations, ByGroups, ByEither };

// True means that the row stays in the list of removals, so it is deleted from the model. For a
// row whose destination is in the impact but whose group is not, ByDestinations and ByEither give
// true and ByGroups gives false.
bool row_kept(const DestinationGroupMembership& row, const DestinationSelectionImpact& impact, RowRule rule) {
    const bool by_d = impact.contains_destination(row.dest_id);
    const bool by_g = impact.contains_group(row.group_id);
    return rule == RowRule::ByDestinations ? by_d : rule == RowRule::ByGroups ? by_g : (by_d || by_g);
}

// A hierarchy row starts at a group and points to a destination or a group. A group counts at
// either end, so deleting it takes both the links that leave it and the links that lead to it; a
// destination can only match as the target.
bool row_kept(const DestinationHierarchyRow& row, const DestinationSelectionImpact& impact, RowRule rule) {
    const auto* to_destination = row.to_ref.get_if<DestinationNodeRef::Destination>();
    const auto* to_group = row.to_ref.get_if<DestinationNodeRef::Group>();
    const bool by_d = to_destination != nullptr && impact.contains_destination(to_destination->id);
    const bool by_g = impact.contains_group(row.from_group_id) ||
                      (to_group != nullptr && impact.contains_group(to_group->id));
    return rule == RowRule::ByDestinations ? by_d : rule == RowRule::ByGroups ? by_g : (by_d || by_g);
}

void append(std::vector<CompositeItem>& items, std::vector<CompositeItem> more) {
    items.insert(items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The impact's rows are filtered again because the same impact serves every scope: a group-only
// delete must leave rows that match only through a destination.
void append_rows(std::vector<CompositeItem>& items, const DestinationSelectionImpact& impact, RowRule rule) {
    for (const DestinationGroupMembership& row : impact.memberships) {
        if (row_kept(row, impact, rule)) {
            items.push_back(CompositeItem{ddc::DestinationMembershipCmd{ddc::DestinationMembershipCmd::Remove{row}}});
        }
    }
    for (const DestinationHierarchyRow& row : impact.hierarchy_rows) {
        if (row_kept(row, impact, rule)) {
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

// Destination bindings are not touched here, because the destinations themselves remain.
std::vector<CompositeItem> group_side(const DestinationSelectionImpact& impact) {
    std::vector<CompositeItem> items = group_remove_items(impact.group_ids, impact);
    append(items, detach_manual_message_items(impact, GroupDeleteScope::GroupOnly));
    append_rows(items, impact, RowRule::ByGroups);
    return items;
}

// The rows are gathered in one pass with ByEither, so a membership whose destination and group are
// both deleted yields one removal. Running the two one-sided functions in turn would produce it
// twice.
std::vector<CompositeItem> both_sides(const DestinationSelectionImpact& impact) {
    std::vector<CompositeItem> items = destination_remove_items(impact.destination_ids, impact);
    append(items, group_remove_items(impact.group_ids, impact));
    append(items, unbind_destination_binding_items(impact));
    append(items, detach_manual_message_items(impact, GroupDeleteScope::All));
    append_rows(items, impact, RowRule::ByEither);
    return items;
}

// The wrapper keeps an empty binding distinct from a destination whose id happens to read "None".
std::string binding_text(const std::optional<lib_model::DestinationId>& binding) {
    return binding ? fmt::format("Some({:?})", *binding) : std::string("None");
}

}  // namespace

// A Remove command carries the destination's snapshot, so an id without one in the impact is
// skipped without notice. The result can therefore be shorter than ids, and it follows their
// order.
std::vector<CompositeItem> destination_remove_items(std::span<const DestinationId> ids,
                                                    const DestinationSelectionImpact& impact) {
    std::vector<CompositeItem> items;
    items.reserve(ids.size());
    for (const DestinationId& id : ids) {
        const auto snapshot = impact.destination_snapshots.find(id);
        if (snapshot == impact.destination_snapshots.end()) continue;
        items.push_back(CompositeItem{ddc::DestinationCmd{ddc::DestinationCmd::Remove{id, snapshot->second}}});
    }
    return items;
}

// Follows the same rule as destination_remove_items: a group without a snapshot gives no item.
std::vector<CompositeItem> group_remove_items(std::span<const DestinationGroupId> ids,
                                              const DestinationSelectionImpact& impact) {
    std::vector<CompositeItem> items;
    items.reserve(ids.size());
    for (const DestinationGroupId& id : ids) {
        const auto snapshot = impact.group_snapshots.find(id);
        if (snapshot == impact.group_snapshots.end()) continue;
        items.push_back(CompositeItem{ddc::DestinationGroupCmd{ddc::DestinationGroupCmd::Remove{id, snapshot->second}}});
    }
    return items;
}

// Gives an item the key by which duplicates are found. For removals it is built from the kind and
// the ids alone, so two removals of one destination match even if their snapshots differ. The
// prefix separates the kinds: a destination and a group that share the id "A" give
// "destination_remove:A" and "group_remove:A".
std::string composite_item_identity(const CompositeItem& item) {
    if (const auto* command = item.get_if<ddc::DestinationCmd>()) {
        if (const auto* remove = command->get_if<ddc::DestinationCmd::Remove>()) {
            return fmt::format("destination_remove:{}", remove->id);
        }
    } else if (const auto* command = item.get_if<ddc::DestinationGroupCmd>()) {
        if (const auto* remove = command->get_if<ddc::DestinationGroupCmd::Remove>()) {
            return fmt::format("group_remove:{}", remove->id);
        }
    } else if (const auto* command = item.get_if<ddc::DestinationMembershipCmd>()) {
        if (const auto* remove = command->get_if<ddc::DestinationMembershipCmd::Remove>()) {
            return fmt::format("membership_remove:{}:{}", remove->row.group_id, remove->row.dest_id);
        }
    } else if (const auto* command = item.get_if<ddc::DestinationHierarchyOverrideCmd>()) {
        if (const auto* remove = command->get_if<ddc::DestinationHierarchyOverrideCmd::Remove>()) {
            return fmt::format("hierarchy_remove:{}:{}", remove->row.from_group_id,
                               lib_model::dest_dict::model::debug_text(remove->row.to_ref));
        }
    } else if (const auto* command = item.get_if<PathPointCmd>()) {
        if (const auto* set = command->get_if<PathPointCmd::PathPointSetDestination>()) {
            // The new binding is part of the key, so only changes that set the same point to the
            // same value count as duplicates. The previous binding is left out.
            return fmt::format("pathpoint_set_destination:{}:{}", set->point, binding_text(set->after));
        }
    } else if (const auto* command = item.get_if<SignCmd>()) {
        if (const auto* remove = command->get_if<SignCmd::SignMsgManualRemove>()) {
            return fmt::format("manual_remove:{}", remove->key);
        }
    }
    // Any other command is compared by its whole debug text. A new kind of item lands here until
    // it gets a key of its own, and then any difference in that text keeps both items.
    return lib_model::commands::debug_text(item);
}

// Keeps the first item of each identity and the order of those kept: A, B, A becomes A, B.
std::vector<CompositeItem> dedup_composite_items(std::vector<CompositeItem> items) {
    std::unordered_set<std::string> seen;
    seen.reserve(items.size());
    std::vector<CompositeItem> kept;
    kept.reserve(items.size());
    for (CompositeItem& item : items) {
        // The identity is computed before the move, since the item may not be read after it.
        if (seen.insert(composite_item_identity(item)).second) kept.push_back(std::move(item));
    }
    return kept;
}

// Only destinations count here, so a selection of groups alone gives no command. The item list may
// still be empty later, for example when no id has a snapshot and nothing refers to them;
// dictionary_batch_unless_empty receives it as it is.
std::optional<ModelCmd> build_delete_destinations_cmd(const DestinationSelectionImpact& impact) {
    if (impact.destination_ids.empty()) return std::nullopt;
    return dictionary_batch_unless_empty("history-delete-destinations", dedup_composite_items(destination_side(impact)));
}

std::optional<ModelCmd> build_delete_groups_cmd(const DestinationSelectionImpact& impact, GroupDeleteScope scope) {
    // Either kind of id is enough to go on, whatever the scope. The scope then decides which side
    // is collected, so the list can still come out empty.
    if (impact.destination_ids.empty() && impact.group_ids.empty()) return std::nullopt;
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

// Collects the same items as a group delete with scope All, but under the history label for a
// mixed selection.
std::optional<ModelCmd> build_delete_mixed_selection_cmd(const DestinationSelectionImpact& impact) {
    if (impact.destination_ids.empty() && impact.group_ids.empty()) return std::nullopt;
    return dictionary_batch_unless_empty("history-delete-selection", dedup_composite_items(both_sides(impact)));
}

}  // namespace lib_gui::model::dest_dict_editor::commands
