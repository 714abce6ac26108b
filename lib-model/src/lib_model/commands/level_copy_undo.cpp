// The level copy and the command that undoes and redoes it with the keys and ids the
// copy made: undo deletes the copied level and takes out of the dictionary what the
// copy added; redo restores the level and puts the same records back.

#include <algorithm>
#include <utility>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::level {

using lib_model::model::Model;
using messenger::Msg;
namespace dd = lib_model::dest_dict::model;

namespace {

// Shorter prefix first, then byte order; equal keys by id bytes.
template <class Record>
bool removal_before(const Record& a, const Record& b) {
    const std::string ka = a.msg.sort_key();
    const std::string kb = b.msg.sort_key();
    // The id decides only between equal sort keys, so the order doesn't depend on how the input
    // was arranged. Both comparisons are strict: a record is not before itself, as the sort
    // requires.
    if (ka != kb) return ka < kb;
    return a.id < b.id;
}

// Everything the undo takes out is there: checked first, so a failing undo changes
// nothing.
lib_utils::Status check_copy_present(const LevelCopyUndoState& state, const Model& project) {
    for (const PathSegmentId& id : state.segments_added) {
        if (auto index = project.pathsegment_index_by_id(id); !index) return std::unexpected(std::move(index.error()));
    }
    for (const PathPointId& id : state.points_added) {
        if (auto index = project.pathpoint_index_by_id(id); !index) return std::unexpected(std::move(index.error()));
    }
    const auto& changes = state.destination_changes;
    const auto& dictionary = project.destination_dictionary;
    // Override rows and memberships are searched by full equality, so a row edited since the copy
    // counts as missing and the undo is refused. Groups and destinations below are looked up by
    // id, so edits to their other fields don't block it.
    for (const auto& row : changes.hierarchy_overrides) {
        if (std::ranges::find(dictionary.hierarchy_overrides, row) == dictionary.hierarchy_overrides.end()) {
            return lib_utils::fail("hierarchy override {} not found", dd::debug_text(row));
        }
    }
    for (const auto& membership : changes.memberships) {
        if (std::ranges::find(dictionary.memberships, membership) == dictionary.memberships.end()) {
            return lib_utils::fail("membership {} not found", dd::debug_text(membership));
        }
    }
    for (const auto& group : changes.groups) {
        if (!dictionary.groups.contains(group.id)) return lib_utils::fail("destination group {} not found", group.id);
    }
    for (const auto& destination : changes.destinations) {
        if (!dictionary.destinations.contains(destination.id)) {
            return lib_utils::fail("destination {} not found", destination.id);
        }
    }
    return {};
}

// Works from the graph outwards: both checks, then segments and points, the level itself, and last
// the dictionary entries in the reverse of the order in which `redo_copy` adds them. Each stage
// takes its own lock and releases it before the next.
lib_utils::Status undo_copy(const LevelCopyUndoState& state, const ModelHandle& model) {
    if (auto removable = check_level_remove(model, state.level_key); !removable) return removable;
    // The read guard is a temporary that ends with this initialiser, so it is gone before
    // `model.write()` is called below.
    if (auto present = check_copy_present(state, *model.read()); !present) return present;
    {
        // The copy's segments and points out in the reverse of the order it added them,
        // so the graph reuses its vacant slots in the order it had before the copy.
        const auto project = model.write();
        // Segments go first, while both of their end points still exist. If the copy put A in slot
        // 5 and then B in slot 3, taking out B and then A leaves 5 as the next slot to be reused,
        // as it was before the copy.
        for (auto it = state.segments_added.rbegin(); it != state.segments_added.rend(); ++it) {
            // The index is looked up from the id just before each removal, so an earlier removal
            // can't leave a stale index in use. An id that is no longer found is skipped.
            if (auto index = project->pathsegment_index_by_id(*it)) (void)project->remove_pathsegment(*index);
        }
        for (auto it = state.points_added.rbegin(); it != state.points_added.rend(); ++it) {
            if (auto index = project->pathpoint_index_by_id(*it)) (void)project->remove_pathpoint(*index);
        }
    }
    // This call takes the model locks itself, so the write guard of the block above must have
    // ended. It removes what remains of the level, its signs and their messages included, and
    // announces the deletion.
    if (auto removed = apply_level_remove(model, state.level_key); !removed) {
        return std::unexpected(std::move(removed.error()));
    }
    const auto& changes = state.destination_changes;
    {
        const auto project = model.write();
        auto& rows = project->destination_dictionary_mut().hierarchy_overrides;
        for (const auto& row : changes.hierarchy_overrides) {
            // `std::erase` takes out every equal row and returns how many there were. The recorded
            // changes must therefore list a row once: a repeated entry would find nothing left and
            // end in the error.
            if (std::erase(rows, row) == 0) return lib_utils::fail("hierarchy override {} not found", dd::debug_text(row));
        }
    }
    {
        const auto project = model.write();
        auto& memberships = project->destination_dictionary_mut().memberships;
        for (const auto& membership : changes.memberships) {
            if (std::erase(memberships, membership) == 0) {
                return lib_utils::fail("membership {} not found", dd::debug_text(membership));
            }
        }
    }
    {
        // Sorting works on a copy because `state` is const and `execute` still needs it unchanged
        // for the inverse command. With `removal_before` the groups leave in an order fixed by
        // sort key and id, not by the order the copy recorded.
        std::vector<dd::DestinationGroup> groups = changes.groups;
        std::ranges::stable_sort(groups, removal_before<dd::DestinationGroup>);
        const auto project = model.write();
        for (const auto& group : groups) {
            if (project->destination_dictionary_mut().groups.erase(group.id) == 0) {
                return lib_utils::fail("destination group {} not found", group.id);
            }
        }
    }
    {
        std::vector<dd::Destination> destinations = changes.destinations;
        std::ranges::stable_sort(destinations, removal_before<dd::Destination>);
        const auto project = model.write();
        for (const auto& destination : destinations) {
            if (project->destination_dictionary_mut().destinations.erase(destination.id) == 0) {
                return lib_utils::fail("destination {} not found", destination.id);
            }
        }
    }
    return {};
}

// The level comes back first with its former keys and ids, then the dictionary records, and
// finally the target points are bound to their destinations. The binding has to be last because it
// needs both the points and the destinations in place.
lib_utils::Status redo_copy(const LevelCopyUndoState& state, const ModelHandle& model) {
    if (auto restored = apply_level_restore(model, state.level_key, state.remove_data); !restored) return restored;
    const auto& changes = state.destination_changes;
    {
        const auto project = model.write();
        auto& dictionary = project->destination_dictionary_mut();
        // Destinations and groups go in before the memberships and hierarchy overrides. The
        // results of the two inserts are deliberately discarded, so a refused insert does not stop
        // the redo here.
        for (const auto& destination : changes.destinations) (void)dictionary.insert_destination(destination);
        for (const auto& group : changes.groups) (void)dictionary.insert_group(group);
        for (const auto& membership : changes.memberships) dictionary.add_membership(membership);
        for (const auto& row : changes.hierarchy_overrides) dictionary.add_hierarchy_override(row);
    }
    // The pairs are collected under the read lock and applied under the write lock afterwards, so
    // the model isn't changed while its points are being iterated. They hold copied ids, which
    // remain usable once the read guard is released.
    std::vector<std::pair<PathPointId, DestinationId>> bindings;
    {
        const auto project = model.read();
        for (const auto& [index, point] : project->pathpoint_iter_for_level(state.level_key)) {
            // Other kinds of point, and target points without a destination, need no binding. If
            // none qualifies, the list stays empty and the redo still succeeds.
            if (point->kind == ::lib_model::path::PathPointKind::TargetPoint && point->destination_id) {
                bindings.emplace_back(point->id, *point->destination_id);
            }
        }
    }
    const auto project = model.write();
    for (const auto& [point, destination] : bindings) {
        // Sets the id the point already carries once more, now that the dictionary holds the
        // copied destinations again. The first refusal ends the redo with the model's error.
        if (auto bound = project->set_pathpoint_destination_id(point, destination); !bound) {
            return std::unexpected(std::move(bound.error()));
        }
    }
    return {};
}

}  // namespace

ExecuteResult execute_level_copy(const LevelCmd::CopyWithPrototype& c, const ModelHandle& model,
                                 const UserSettings& user_settings) {
    // The graph's reuse queues before the copy tell the order in which it added its
    // points and segments.
    std::vector<std::uint32_t> vacant_nodes;
    std::vector<std::uint32_t> vacant_edges;
    // The lambda limits the write guard to reading the queues and making the copy. Both must
    // happen under the same lock, or another writer could take a vacant slot in between and the
    // recorded order would be wrong. The guard is released before the announcement below takes a
    // read lock.
    auto outcome = [&] {
        const auto project = model.write();
        for (const auto index : project->paths.vacant_nodes()) vacant_nodes.push_back(index.value());
        for (const auto index : project->paths.vacant_edges()) vacant_edges.push_back(index.value());
        return project->level_insert_by_copying(c.source, c.prototype, c.options);
    }();
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    // Copied out now because the key is needed by the later steps and again for the inverse, after
    // `outcome->changes` has been moved from.
    const LevelKey key = outcome->level;
    model.read()->messenger.announce(Msg{Msg::LevelCreated{key}});
    // A copy with an empty code is described with "?" in place of a name, so the history entry
    // doesn't show a blank.
    CommandDescription description = CommandDescription::plain("history-copy-named-level")
                                         .with_argument("name", c.prototype->code.empty() ? "?" : c.prototype->code);
    // The new level is captured before the sign messages are refreshed, so the inverse holds it as
    // the copy left it.
    auto data = capture_level_remove_data(model, key);
    if (!data) return std::unexpected(std::move(data.error()));
    refresh_level_pathnet_sign_messages(model, user_settings);
    std::vector<PathSegmentId> segments_added;
    std::vector<PathPointId> points_added;
    {
        std::vector<std::uint32_t> slots;
        for (const auto& point : data->pathpoints) slots.push_back(point.idx);
        // `slot_reuse_order` returns positions in `slots`, not slot numbers, so `i` also selects
        // the matching point. With slots 3, 5, 9 and a queue holding 5 then 3, the positions are
        // 1, 0, 2: the points in slots 5, 3 and 9 are recorded in that order, the last having come
        // from beyond the queue.
        for (const std::size_t i : slot_reuse_order(slots, vacant_nodes)) {
            points_added.push_back(data->pathpoints[i].id);
        }
        // Emptied before it is used for edges: leftover node slots would shift the positions, and
        // `i` would no longer match `pathsegments`.
        slots.clear();
        for (const auto& segment : data->pathsegments) slots.push_back(segment.segment.idx);
        for (const std::size_t i : slot_reuse_order(slots, vacant_edges)) {
            segments_added.push_back(data->pathsegments[i].segment.id);
        }
    }
    // The captured data can be moved only now that both loops have finished reading it. The
    // description is copied here because the next statement still needs it.
    LevelCopyUndoCmd inverse{LevelCopyUndoState{description, std::move(*data), std::move(outcome->changes), key,
                                                std::move(segments_added), std::move(points_added)},
                             true};
    Executed executed{boxed(std::move(inverse)), std::move(description)};
    // Comes after the inverse is built, so receivers are told about the dictionary once the copy
    // is complete.
    notify_destination_dictionary_changed(model);
    return executed;
}

ExecuteResult execute(const LevelCopyUndoCmd& command, ModelHandle model, const UserSettings& user_settings) {
    // One flag picks the direction, and both work from the same recorded state. On failure the
    // function returns before the refresh and the dictionary notice, and gives no inverse.
    lib_utils::Status changed =
        command.undo ? undo_copy(command.state, model) : redo_copy(command.state, model);
    if (!changed) return std::unexpected(std::move(changed.error()));
    refresh_level_pathnet_sign_messages(model, user_settings);
    // The inverse is the same state with the flag flipped: undoing with `undo` true yields a
    // command with false, and running that yields true again. Nothing is captured anew, so the
    // keys, ids and slot order stay those of the first copy however often the user goes back and
    // forth.
    Executed executed{boxed(LevelCopyUndoCmd{command.state, !command.undo}), command.state.description};
    notify_destination_dictionary_changed(model);
    return executed;
}

}  // namespace lib_model::commands::level
