/*
 * Carries out the drop of a destination on a target point, either one that exists or one created
 * for the drop, and takes such a drop back. Both forward functions check and record the old state
 * under a read guard, then change bindings under a write guard, and return a `Restore` holding
 * what undo needs. The restore function writes that state back and returns the forward command
 * again, so undo and redo alternate between the two forms. All three ask for the sign-message
 * refresh after their write guard is released.
 */
#include "lib_model/commands/destination_drop.hpp"

#include <utility>

#include <fmt/format.h>

#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::model {

namespace {

using lib_model::model::Model;
using lib_model::path::PathPoint;
using lib_model::path::PathPointKind;
using lib_utils::fail;
using Restore = ModelCmd::RestoreDestinationDrop;

// The first live target point, in node order, bound to the destination.
std::optional<PathPointId> bound_target(const Model& project, const DestinationId& destination) {
    // The scan stops at the first match, and that point is the single previous target a drop
    // unbinds and remembers.
    for (const auto& node : project.paths.nodes()) {
        const PathPoint& point = node.weight;
        if (point.kind == PathPointKind::TargetPoint && point.destination_id == destination) return point.id;
    }
    return std::nullopt;
}

// Goes through the project's setter, so it is meant for new bindings and for clearing one with
// `std::nullopt`. The setter's success value is dropped, as callers need just the status.
lib_utils::Status set_binding(Model& project, const PathPointId& point, const std::optional<DestinationId>& destination) {
    auto bound = project.set_pathpoint_destination_id(point, destination);
    if (!bound) return std::unexpected(std::move(bound).error());
    return {};
}

// Gives the point the binding it had, as it was: no binding checks, the name untouched.
lib_utils::Status put_binding_back(Model& project, const PathPointId& point, const DestinationId& destination) {
    // Writes the field directly instead of going through the setter. Finding the index and getting
    // the record can each fail, and both errors are passed on before anything is written.
    auto index = project.pathpoint_index_by_id(point);
    if (!index) return std::unexpected(std::move(index).error());
    auto record = project.pathpoint_mut(*index);
    if (!record) return std::unexpected(std::move(record).error());
    (*record)->destination_id = destination;
    return {};
}

// A new target point as a drop creates it; the binding follows.
PathPoint drop_target_point(const PathPointId& id, const LevelKey& level, lib_geometry::Pos2 pos) {
    // `destination_id` is left at its default, because the binding is made by id and the point has
    // to be in the project first.
    PathPoint point;
    point.id = id;
    point.pos2 = pos;
    point.kind = PathPointKind::TargetPoint;
    point.only_keep_best_route_per_target = true;
    point.first_hop_consistency_aggregation_guard = false;
    point.level_key = level;
    point.idx = 0;
    point.label_rayon = lib_model::path::kDefaultPathPointLabelRayon;
    return point;
}

}  // namespace

lib_utils::Result<Restore> apply_model_destination_drop_onto_target(const ModelHandle& model,
                                                                    const UserSettings& user_settings,
                                                                    const DestinationId& destination,
                                                                    const PathPointId& target) {
    Restore restore;
    restore.destination_id = destination;
    restore.destination_target_id = target;
    {
        // Everything in this scope only reads, so an error returned from here leaves the project
        // untouched.
        const auto project = model.read();
        const auto& destinations = project->destination_dictionary.destinations;
        const auto found = destinations.find(destination);
        if (found == destinations.end()) return fail("Destination {} not found", destination.uuid().to_string());
        auto point = project->pathpoint_by_id(target);
        if (!point) return std::unexpected(std::move(point).error());
        if ((*point)->kind != PathPointKind::TargetPoint) return fail("Destination drops can only target target points");
        // A destination without a level may go onto a target on any level; one that has a level
        // must match exactly.
        if (found->second.level_key && *found->second.level_key != (*point)->level_key) {
            return fail("Destination level must match target point level");
        }
        const std::optional<PathPointId> previous_target = bound_target(*project, destination);
        // A destination dropped on the target it already has gets no previous target, so the write
        // step doesn't unbind it first. Moving from P to Q records P; dropping on P again records
        // nothing.
        if (previous_target != target) restore.previous_target_id = previous_target;
        // The target may already hold another destination, which this drop displaces. Remembering
        // it lets the restore give the target back to it.
        restore.destination_previous_destination = (*point)->destination_id;
        restore.previous_level_key = found->second.level_key;
        restore.previous_level_code = found->second.level_code;
        // An empty name is left unset, and the restore reads an unset name as empty, so both forms
        // lead to the same result.
        if (!(*point)->name.empty()) restore.previous_target_name = (*point)->name;
    }
    {
        const auto project = model.write();
        // The old point is released before the new one is bound, so the destination doesn't sit on
        // two points at once.
        if (restore.previous_target_id) {
            if (auto s = set_binding(*project, *restore.previous_target_id, std::nullopt); !s) {
                return std::unexpected(std::move(s).error());
            }
        }
        if (auto s = set_binding(*project, target, destination); !s) {
            // Nothing of the drop stays: the point that held the destination gets it back.
            if (restore.previous_target_id) (void)put_binding_back(*project, *restore.previous_target_id, destination);
            return std::unexpected(std::move(s).error());
        }
    }
    if (auto s = destination_drop_signmsg_refresh(model, user_settings); !s) return std::unexpected(std::move(s).error());
    return restore;
}

lib_utils::Result<Restore> apply_model_destination_drop_create_target(const ModelHandle& model,
                                                                      const UserSettings& user_settings,
                                                                      const DestinationId& destination,
                                                                      const LevelKey& level, const PathPointId& id,
                                                                      lib_geometry::Pos2 pos) {
    Restore restore;
    restore.destination_id = destination;
    restore.destination_target_id = id;
    // Its presence tells the restore to remove the point instead of rebinding it. The level and
    // position are kept so that redo can create the same point again.
    restore.created_target = CreatedDropTarget{level, pos};
    {
        const auto project = model.read();
        const auto& destinations = project->destination_dictionary.destinations;
        const auto found = destinations.find(destination);
        if (found == destinations.end()) return fail("Destination {} not found", destination.uuid().to_string());
        if (found->second.level_key && *found->second.level_key != level) {
            return fail("Destination level must match the target point level");
        }
        // The caller chooses the id, so it has to be checked for being free. A successful lookup
        // is the error case here.
        if (project->pathpoint_index_by_id(id)) return fail("Target point {} already exists", id.uuid().to_string());
        // A point on a level the project no longer has would be lost to every view.
        if (project->levels.find(level) == nullptr) return fail("Level {} not found", level.uuid());
        // No comparison with the new id is needed, unlike in a drop onto an existing target: that
        // id was just found to be unused, so the bound point must be a different one.
        restore.previous_target_id = bound_target(*project, destination);
        restore.previous_level_key = found->second.level_key;
        restore.previous_level_code = found->second.level_code;
    }
    {
        const auto project = model.write();
        if (restore.previous_target_id) {
            if (auto s = set_binding(*project, *restore.previous_target_id, std::nullopt); !s) {
                return std::unexpected(std::move(s).error());
            }
        }
        // Nothing of the drop stays when a later step fails.
        const auto take_back = [&] {
            // The status is discarded on purpose, since the caller should see the error that
            // stopped the drop and not one from the clean-up.
            if (restore.previous_target_id) (void)put_binding_back(*project, *restore.previous_target_id, destination);
        };
        auto added = project->add_pathpoint(drop_target_point(id, level, pos));
        if (!added) {
            take_back();
            return std::unexpected(std::move(added).error());
        }
        if (auto s = set_binding(*project, id, destination); !s) {
            // The new point goes before the old binding is put back, the reverse of the order in
            // which they were changed. The index is looked up again by id at this moment.
            if (auto index = project->pathpoint_index_by_id(id)) (void)project->remove_pathpoint(*index);
            take_back();
            return std::unexpected(std::move(s).error());
        }
    }
    if (auto s = destination_drop_signmsg_refresh(model, user_settings); !s) return std::unexpected(std::move(s).error());
    return restore;
}

lib_utils::Result<ModelCmd> apply_model_destination_drop_restore(const ModelHandle& model,
                                                                 const UserSettings& user_settings,
                                                                 const Restore& restore) {
    {
        const auto project = model.write();
        // Every point the restore writes to, found before the first write.
        auto target = project->pathpoint_index_by_id(restore.destination_target_id);
        if (!target) return std::unexpected(std::move(target).error());
        // Checking the second point up front keeps a missing one from being noticed after the
        // target has already been changed or removed.
        if (restore.previous_target_id && *restore.previous_target_id != restore.destination_target_id) {
            if (auto previous = project->pathpoint_index_by_id(*restore.previous_target_id); !previous) {
                return std::unexpected(std::move(previous).error());
            }
        }
        // A created point is removed as a whole, so its binding needs no separate clearing. An
        // existing target stays and gets its earlier destination and name back.
        if (restore.created_target) {
            // The signs at the point, then the point with its segments and their ids.
            if (auto removed = project->remove_pathpoint(*target); !removed) {
                return std::unexpected(std::move(removed).error());
            }
        } else {
            // The target's binding and name as the drop found them.
            PathPoint& point = **project->pathpoint_mut(*target);
            point.destination_id = restore.destination_previous_destination;
            point.name = restore.previous_target_name.value_or(std::string());
        }
        // The binding the destination had, written back as it was: rebinding leaves the
        // point's name alone (a binding's checks and its emptying of the name belong to
        // new bindings, not to a restore).
        if (restore.previous_target_id && *restore.previous_target_id != restore.destination_target_id) {
            // Runs after the target has given up the destination, so the old point takes it back
            // without both holding it.
            if (auto s = put_binding_back(*project, *restore.previous_target_id, restore.destination_id); !s) {
                return std::unexpected(std::move(s).error());
            }
        }
        auto& destinations = project->destination_dictionary_mut().destinations;
        // If the destination is no longer in the dictionary there is no level to write back; the
        // step is skipped and the restore still succeeds.
        if (const auto found = destinations.find(restore.destination_id); found != destinations.end()) {
            found->second.level_key = restore.previous_level_key;
            found->second.level_code = restore.previous_level_code;
        }
    }
    if (auto s = destination_drop_signmsg_refresh(model, user_settings); !s) return std::unexpected(std::move(s).error());
    if (restore.created_target) {
        // Uses the same point id, level and position, so after a redo anything that refers to the
        // point by id finds it again.
        return ModelCmd{ModelCmd::DestinationDropCreateTarget{restore.destination_id, restore.created_target->level,
                                                              restore.created_target->pos,
                                                              restore.destination_target_id}};
    }
    return ModelCmd{ModelCmd::DestinationDropOntoTarget{restore.destination_id, restore.destination_target_id}};
}

// An empty optional means the command isn't a drop at all, while a drop that failed returns an
// optional holding an error. Callers must keep the two apart.
std::optional<lib_utils::Result<ModelCmd>> apply_destination_drop_variant(const ModelCmd& command,
                                                                          const ModelHandle& model,
                                                                          const UserSettings& user_settings) {
    using Outcome = std::optional<lib_utils::Result<ModelCmd>>;
    // Wraps the `Restore` of a forward drop as a command, so that the inverse can be run through
    // this same function later.
    const auto as_command = [](lib_utils::Result<Restore> restore) -> lib_utils::Result<ModelCmd> {
        if (!restore) return std::unexpected(std::move(restore).error());
        return ModelCmd{std::move(*restore)};
    };
    return std::visit(
        lib_utils::overloaded{
            [&](const ModelCmd::DestinationDropOntoTarget& c) -> Outcome {
                return as_command(apply_model_destination_drop_onto_target(model, user_settings, c.destination, c.target));
            },
            [&](const ModelCmd::DestinationDropCreateTarget& c) -> Outcome {
                return as_command(apply_model_destination_drop_create_target(model, user_settings, c.destination,
                                                                             c.level, c.target, c.pos));
            },
            [&](const ModelCmd::RestoreDestinationDrop& c) -> Outcome {
                // Already yields a command, the forward drop, so it needs no wrapping.
                return apply_model_destination_drop_restore(model, user_settings, c);
            },
            [](const auto&) -> Outcome { return std::nullopt; },
        },
        command.kind);
}

}  // namespace lib_model::commands::model
