/*
 * Finds the destinations and groups that a level's target points and manual sign messages refer
 * to, and turns that list plus the planner's choices into one batch of commands. Nothing here
 * changes the model: the batch is handed back for the caller to run. The batch builder takes
 * bindings and messages from the impact but works out orphan groups from the model again, so both
 * must describe the same state of the same level. Id lists are kept ascending and without
 * duplicates because they are searched by binary search. The cache at the end repeats the scan
 * only for a new revision or level.
 */
#include "lib_gui/editors/levels_editor/level_delete.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lib_model/commands/dictionary_edits/delete.hpp"
#include "lib_model/commands/dictionary_edits/impact.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::editors::levels_editor {
namespace {

using lib_model::commands::CommandDescription;
using lib_model::commands::CompositeItem;
using lib_model::commands::level::LevelCmd;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::sign::SignCmd;

// std::unique drops only equal neighbours, so the sort has to come first: [7, 3, 7] becomes [3,
// 7].
template <class T>
void sort_unique(std::vector<T>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Sorted by message key, one row per key.
void sort_by_message(std::vector<LevelManualAttachmentImpact>& rows) {
    // The stable sort keeps rows with the same key in their incoming order, so the erase below
    // keeps the first one added.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.sign_msg_key < b.sign_msg_key; });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const auto& a, const auto& b) { return a.sign_msg_key == b.sign_msg_key; }),
               rows.end());
}

}  // namespace

// The rows are judged separately: with no bound destinations but two manual groups, Delete on the
// bound row falls back to Unbind while Delete on the group row stays.
void DeleteChoices::reset_empty_rows(const LevelDeleteImpact& impact) {
    if (impact.bound_destination_ids.empty()) bound_action = BoundDestinationDeleteAction::Unbind;
    if (impact.manual_destination_ids.empty()) manual_destination_action = ManualAttachmentDeleteAction::Detach;
    if (impact.manual_group_ids.empty()) manual_group_action = ManualAttachmentDeleteAction::Detach;
}

LevelDeleteImpact collect_level_delete_impact(const lib_model::model::Model& model, const LevelKey& level) {
    LevelDeleteImpact impact;
    for (const auto& [index, point] : model.pathpoint_iter_for_level(level)) {
        // The test on destination_id also guards the dereference in the next line.
        if (point->kind != lib_model::path::PathPointKind::TargetPoint || !point->destination_id) continue;
        impact.bound.push_back({point->id, *point->destination_id});
    }
    std::stable_sort(impact.bound.begin(), impact.bound.end(), [](const auto& a, const auto& b) {
        if (a.destination_id != b.destination_id) return a.destination_id < b.destination_id;
        return a.pathpoint_id < b.pathpoint_id;
    });
    // Rows for the same point and destination are neighbours after the sort, so one of them goes.
    // Two points bound to one destination both stay, since each needs its own unbind.
    impact.bound.erase(std::unique(impact.bound.begin(), impact.bound.end(),
                                   [](const auto& a, const auto& b) { return a.pathpoint_id == b.pathpoint_id; }),
                       impact.bound.end());
    // Points 4 and 9 both bound to destination 2 give two rows in `bound` but one id here.
    for (const auto& row : impact.bound) impact.bound_destination_ids.push_back(row.destination_id);
    sort_unique(impact.bound_destination_ids);

    const std::vector<lib_model::SignKey> sign_keys = model.sign_keys_for_level(level);
    const std::unordered_set<lib_model::SignKey> signs(sign_keys.begin(), sign_keys.end());
    // Without signs no message can match, so the walk over the whole project's messages is
    // skipped.
    if (!signs.empty()) {
        for (const auto& [key, message] : model.sign_messages) {
            const auto* manual = message.get_if<lib_model::sign_msg::SignMsgManual>();
            // A message without a source shows no dictionary entry; skipping it also keeps the
            // dereference in the visit valid.
            if (manual == nullptr || !manual->source || !signs.contains(manual->sfk.sign)) continue;
            std::visit(lib_utils::overloaded{
                           [&](const lib_model::dest_dict::model::DestinationNodeRef::Destination& d) {
                               impact.manual_destinations.push_back({d.id, key});
                               impact.manual_destination_ids.push_back(d.id);
                           },
                           [&](const lib_model::dest_dict::model::DestinationNodeRef::Group& g) {
                               impact.manual_groups.push_back({g.id, key});
                               impact.manual_group_ids.push_back(g.id);
                           },
                       },
                       manual->source->kind);
        }
    }
    sort_by_message(impact.manual_destinations);
    sort_by_message(impact.manual_groups);
    sort_unique(impact.manual_destination_ids);
    sort_unique(impact.manual_group_ids);
    // Has to follow the sort_unique of bound_destination_ids, which the orphan search needs in
    // ascending order.
    impact.orphan_group_count = bound_orphan_group_ids(model, impact.bound_destination_ids).size();
    return impact;
}

// One pass over the memberships marks each group by where its members lie. `destination_ids` must
// be ascending. For ids [3, 5], a group with members 3 and 5 is an orphan, while a group with
// members 5 and 8 is not, because 8 marks it as having a member outside.
std::vector<DestinationGroupId> bound_orphan_group_ids(const lib_model::model::Model& model,
                                                       const std::vector<DestinationId>& destination_ids) {
    std::vector<DestinationGroupId> orphans;
    if (destination_ids.empty()) return orphans;
    const auto& dictionary = model.destination_dictionary;
    // Per group: whether a recorded member is among the ids, and whether one is not.
    struct Members {
        bool inside = false;
        bool outside = false;
    };
    std::unordered_map<DestinationGroupId, Members> groups;
    for (const auto& row : dictionary.memberships) {
        // Skipped before the group's entry is made, so a row for a missing destination cannot pass
        // for a surviving member and hide an orphan.
        if (!dictionary.destinations.contains(row.dest_id)) continue;
        Members& members = groups[row.group_id];
        if (std::binary_search(destination_ids.begin(), destination_ids.end(), row.dest_id)) {
            members.inside = true;
        } else {
            members.outside = true;
        }
    }
    for (const auto& [group, members] : groups) {
        // A group without usable rows has no entry here, so one that is already empty is not
        // reported.
        if (members.inside && !members.outside && dictionary.groups.contains(group)) orphans.push_back(group);
    }
    // The hash map gives its groups in no fixed order.
    sort_unique(orphans);
    return orphans;
}

ModelCmd build_level_delete_batch(const lib_model::model::Model& model, const LevelKey& level,
                                  const LevelDeleteImpact& impact, const DeleteChoices& choices) {
    namespace dict = lib_model::commands::dictionary_edits;
    std::vector<DestinationId> doomed_destinations;
    if (choices.bound_action == BoundDestinationDeleteAction::Delete) {
        doomed_destinations = impact.bound_destination_ids;
    }
    if (choices.manual_destination_action == ManualAttachmentDeleteAction::Delete) {
        doomed_destinations.insert(doomed_destinations.end(), impact.manual_destination_ids.begin(),
                                   impact.manual_destination_ids.end());
    }
    // A destination can be both bound and shown by a message: [2, 5] and [5, 9] merge into [2, 5,
    // 9].
    sort_unique(doomed_destinations);
    std::vector<DestinationGroupId> doomed_groups;
    if (choices.manual_group_action == ManualAttachmentDeleteAction::Delete) doomed_groups = impact.manual_group_ids;
    // Orphans go even when the group row says Detach; `detach` below then skips the messages that
    // show them.
    if (choices.bound_action == BoundDestinationDeleteAction::Delete) {
        const auto orphans = bound_orphan_group_ids(model, impact.bound_destination_ids);
        doomed_groups.insert(doomed_groups.end(), orphans.begin(), orphans.end());
    }
    sort_unique(doomed_groups);
    const auto doomed = [](const auto& ids, const auto& id) { return std::binary_search(ids.begin(), ids.end(), id); };

    std::vector<CompositeItem> commands;
    // Has to stay the first item: the batch runs backwards, so the unbinds and detaches run while
    // the level's points and signs still exist.
    commands.push_back(CompositeItem{LevelCmd{LevelCmd::Remove{level, std::nullopt}}});
    if (!doomed_destinations.empty() || !doomed_groups.empty()) {
        const auto selection = dict::collect_destination_selection_impact(model, doomed_destinations, doomed_groups,
                                                                          false);
        if (const auto removal = dict::build_delete_mixed_selection_cmd(selection)) {
            // The dictionary's items are spliced in one by one, in their own order, which keeps
            // the deletion a single flat batch.
            if (const auto* batch = removal->get_if<ModelCmd::DestinationDictionaryBatch>()) {
                commands.insert(commands.end(), batch->commands->begin(), batch->commands->end());
            }
        }
    }
    if (choices.bound_action == BoundDestinationDeleteAction::Unbind) {
        for (const auto& row : impact.bound) {
            // Even with Unbind chosen, a bound destination is doomed when a manual message on the
            // level shows it and the manual row says Delete.
            if (doomed(doomed_destinations, row.destination_id)) continue;
            commands.push_back(CompositeItem{
                PathPointCmd{PathPointCmd::PathPointSetDestination{row.pathpoint_id, row.destination_id, std::nullopt}}});
        }
    }
    const auto detach = [&](const std::vector<LevelManualAttachmentImpact>& rows) {
        for (const auto& row : rows) {
            const bool removed_with_target = std::visit(
                lib_utils::overloaded{
                    [&](const DestinationId& id) { return doomed(doomed_destinations, id); },
                    [&](const DestinationGroupId& id) { return doomed(doomed_groups, id); },
                },
                row.target);
            if (removed_with_target) continue;
            commands.push_back(CompositeItem{SignCmd{SignCmd::SignMsgManualRemove{row.sign_msg_key, std::nullopt}}});
        }
    };
    // With Delete chosen, all ids of that list are doomed already, which leaves nothing to detach.
    if (choices.manual_destination_action == ManualAttachmentDeleteAction::Detach) detach(impact.manual_destinations);
    if (choices.manual_group_action == ManualAttachmentDeleteAction::Detach) detach(impact.manual_groups);
    return ModelCmd{ModelCmd::SelectionBatch{CommandDescription::plain("history-delete-level"),
                                             lib_utils::Box<std::vector<CompositeItem>>(std::move(commands))}};
}

// The first call scans because both keys start empty. A hit does not look at the model, so the
// caller must pass a new revision after each change. The returned reference points into the cache,
// and a later call with another revision or level overwrites what it shows.
const LevelDeleteImpact& DeleteImpactCache::get(const lib_model::model::Model& model, std::uint64_t revision,
                                                const LevelKey& level) {
    if (revision_ != revision || level_ != level) {
        impact_ = collect_level_delete_impact(model, level);
        revision_ = revision;
        level_ = level;
    }
    return impact_;
}

}  // namespace lib_gui::editors::levels_editor
