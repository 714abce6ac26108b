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
    if (ka != kb) return ka < kb;
    return a.id < b.id;
}

lib_utils::Status undo_copy(const LevelCopyUndoState& state, const ModelHandle& model) {
    if (auto removed = apply_level_remove(model, state.level_key); !removed) {
        return std::unexpected(std::move(removed.error()));
    }
    const auto& changes = state.destination_changes;
    {
        const auto project = model.write();
        auto& rows = project->destination_dictionary.hierarchy_overrides;
        for (const auto& row : changes.hierarchy_overrides) {
            if (std::erase(rows, row) == 0) return lib_utils::fail("hierarchy override {} not found", dd::debug_text(row));
        }
    }
    {
        const auto project = model.write();
        auto& memberships = project->destination_dictionary.memberships;
        for (const auto& membership : changes.memberships) {
            if (std::erase(memberships, membership) == 0) {
                return lib_utils::fail("membership {} not found", dd::debug_text(membership));
            }
        }
    }
    {
        std::vector<dd::DestinationGroup> groups = changes.groups;
        std::ranges::stable_sort(groups, removal_before<dd::DestinationGroup>);
        const auto project = model.write();
        for (const auto& group : groups) {
            if (project->destination_dictionary.groups.erase(group.id) == 0) {
                return lib_utils::fail("destination group {} not found", group.id);
            }
        }
    }
    {
        std::vector<dd::Destination> destinations = changes.destinations;
        std::ranges::stable_sort(destinations, removal_before<dd::Destination>);
        const auto project = model.write();
        for (const auto& destination : destinations) {
            if (project->destination_dictionary.destinations.erase(destination.id) == 0) {
                return lib_utils::fail("destination {} not found", destination.id);
            }
        }
    }
    return {};
}

lib_utils::Status redo_copy(const LevelCopyUndoState& state, const ModelHandle& model) {
    if (auto restored = apply_level_restore(model, state.level_key, state.remove_data); !restored) return restored;
    const auto& changes = state.destination_changes;
    {
        const auto project = model.write();
        for (const auto& destination : changes.destinations) {
            (void)project->destination_dictionary.insert_destination(destination);
        }
        for (const auto& group : changes.groups) (void)project->destination_dictionary.insert_group(group);
        for (const auto& membership : changes.memberships) project->destination_dictionary.add_membership(membership);
        for (const auto& row : changes.hierarchy_overrides) project->destination_dictionary.add_hierarchy_override(row);
    }
    std::vector<std::pair<PathPointId, DestinationId>> bindings;
    {
        const auto project = model.read();
        for (const auto& [index, point] : project->pathpoint_iter_for_level(state.level_key)) {
            if (point->kind == ::lib_model::path::PathPointKind::TargetPoint && point->destination_id) {
                bindings.emplace_back(point->id, *point->destination_id);
            }
        }
    }
    const auto project = model.write();
    for (const auto& [point, destination] : bindings) {
        if (auto bound = project->set_pathpoint_destination_id(point, destination); !bound) {
            return std::unexpected(std::move(bound.error()));
        }
    }
    return {};
}

}  // namespace

ExecuteResult execute_level_copy(const LevelCmd::CopyWithPrototype& c, const ModelHandle& model,
                                 const UserSettings& user_settings) {
    auto outcome = [&] {
        const auto project = model.write();
        return project->level_insert_by_copying(c.source, c.prototype, c.options);
    }();
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    const LevelKey key = outcome->level;
    model.read()->messenger.announce(Msg{Msg::LevelCreated{key}});
    CommandDescription description = CommandDescription::plain("history-copy-named-level")
                                         .with_argument("name", c.prototype->code.empty() ? "?" : c.prototype->code);
    auto data = capture_level_remove_data(model, key);
    if (!data) return std::unexpected(std::move(data.error()));
    refresh_level_pathnet_sign_messages(model, user_settings);
    LevelCopyUndoCmd inverse{LevelCopyUndoState{description, std::move(*data), std::move(outcome->changes), key},
                             true};
    Executed executed{boxed(std::move(inverse)), std::move(description)};
    notify_destination_dictionary_changed(model);
    return executed;
}

ExecuteResult execute(const LevelCopyUndoCmd& command, ModelHandle model, const UserSettings& user_settings) {
    lib_utils::Status changed =
        command.undo ? undo_copy(command.state, model) : redo_copy(command.state, model);
    if (!changed) return std::unexpected(std::move(changed.error()));
    refresh_level_pathnet_sign_messages(model, user_settings);
    Executed executed{boxed(LevelCopyUndoCmd{command.state, !command.undo}), command.state.description};
    notify_destination_dictionary_changed(model);
    return executed;
}

}  // namespace lib_model::commands::level
