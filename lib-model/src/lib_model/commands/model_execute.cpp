// Execution of the model commands: the frame of `execute`, the project-field and default
// setters, `changes_measurement_units`, the batches and the live model batches.
//
// Every setter takes the model write lock around its own change and nothing across the
// command; the inverse is built from the command's own fields after the change
// succeeded (SetProjectPresentation and SetSignEnumeration read the value they replace
// from the model, SetLengthUnit captures every measured value it converts, and the
// selection layout the positions it leaves).

#include <cmath>
#include <utility>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/destination_drop.hpp"
#include "lib_model/commands/dictionary_notice.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/project_message_order.hpp"
#include "lib_model/commands/selection_layout.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/commands/signmsg_visibility_batch.hpp"
#include "lib_model/commands/sign_type.hpp"
#include "lib_model/commands/sign_type_update.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::model {

namespace {

using lib_model::model::Model;
using messenger::Msg;
using C = ModelCmd;

// Sets one field of the model under the write lock; the inverse exchanges the pair.
template <class Variant, class Field>
ExecuteResult set_field(const ModelHandle& handle, const ModelCmd& command, const Variant& change, Field Model::*field) {
    // The temporary guard from `write()` lives to the end of this statement, so the lock is
    // already gone when the inverse is built. The value is assigned without comparing it to the
    // old one, and no sign refresh is asked for.
    handle.write().get().*field = change.after;
    // The inverse comes from the command and not from the model: UpdateName{"A", "B"} stores "B"
    // and gives back UpdateName{"B", "A"}. Whoever builds the command must therefore put the value
    // the model holds into `before`, because undo writes it as it stands.
    return Executed{boxed(ModelCmd{Variant{change.after, change.before}}), ModelCmd::description(command)};
}

// Distances are finite and not negative (minus zero passes); anything else is refused
// before the model changes, so no project holds a value it cannot save or route with.
lib_utils::Status check_distance(std::string_view what, float value) {
    // The finiteness test has to stand beside the sign test: NaN < 0 is false, so the second
    // condition alone would let NaN through, and positive infinity too.
    if (!std::isfinite(value) || value < 0.0f) return lib_utils::fail("{} must be a finite, nonnegative distance", what);
    return {};
}

// Sets the route option of each listed decision point to its new value, in list order,
// once every point is found (a point that is gone fails with its lookup error and
// nothing changes). Asks for a refresh of all signs when a point changed. Gives back the
// list that undoes it: each point with its new value and the value it held.
lib_utils::Result<std::vector<DecisionPointChange>> set_decision_points(
    const ModelHandle& handle, const UserSettings& user_settings, const std::vector<DecisionPointChange>& points,
    bool lib_model::path::PathPoint::*field) {
    // An empty list succeeds without taking the write lock or asking for a refresh, and its
    // inverse is empty as well.
    if (points.empty()) return std::vector<DecisionPointChange>{};
    std::vector<DecisionPointChange> inverse;
    inverse.reserve(points.size());
    bool changed = false;
    {
        // The guard covers lookup, capture and writing as one step, so nothing can change a point
        // between the value recorded for undo and the write. The block ends before the refresh is
        // requested, which gets the handle and not this guard.
        const auto project = handle.write();
        // These pointers lead into the model's own points. They are good just inside this block,
        // where the lock is held and nothing adds or removes a point.
        std::vector<lib_model::path::PathPoint*> records;
        // This pass writes nothing, so an early return from a failed lookup leaves the points that
        // were already found untouched.
        for (const DecisionPointChange& change : points) {
            auto index = project->pathpoint_index_by_id(change.point);
            if (!index) return std::unexpected(std::move(index.error()));
            auto point = project->pathpoint_mut(*index);
            if (!point) return std::unexpected(std::move(point.error()));
            records.push_back(*point);
        }
        // Each undone value is the one its point held before this step (also for a point
        // listed twice).
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The entry's own `before` is not read; the old value comes from the record. Take P
            // holding false, listed as true and then false: the inverse is (P, true, false), (P,
            // false, false), and replaying it in order ends at false. Recorded between the writes,
            // the second entry would hold true and undo would leave P at true.
            inverse.push_back({points[i].point, points[i].after, records[i]->*field});
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The comparison sees what earlier entries wrote. A point listed as true and then
            // false while holding false is written twice and counts as changed, although it ends
            // where it began.
            if (records[i]->*field != points[i].after) {
                records[i]->*field = points[i].after;
                changed = true;
            }
        }
    }
    if (changed) request_all_signs_refresh(handle, user_settings);
    return inverse;
}

// The items of a batch as one multi command inside a sign-message batch: undo and redo
// run inside a batch too and keep the batch's description.
ExecuteResult execute_signmsg_batch_command(const ModelHandle& handle, const UserSettings& user_settings,
                                            const CommandDescription& description,
                                            const std::vector<CompositeItem>& commands) {
    // As `SignMsgBatchCmd(description, boxed(MultiCmd{commands, description}))` executes,
    // the items run where they stand; a selection's visibility changes run as one change
    // (lib_model/commands/signmsg_visibility_batch.hpp), which leaves the model as they
    // leave it.
    ExecuteResult done = run_in_signmsg_batch(handle, user_settings, [&]() -> ExecuteResult {
        // Both ways return an inverse of their own and run inside the batch that
        // `run_in_signmsg_batch` keeps around this lambda. The lambda captures by reference, so it
        // must run before this function returns, as it does here.
        if (auto visibility = sign::visibility_batch_of(commands)) return visibility->execute(handle, user_settings);
        return execute_items(commands, description, handle, user_settings);
    });
    // An error from the items or from closing the batch is handed on as it is, with no inverse.
    if (!done) return done;
    // The description that the inner run produced is dropped for the batch's own, so the step
    // reads the same whether the visibility change or the single items ran.
    return Executed{std::make_unique<SignMsgBatchCmd>(description, std::move(done->inverse)), description};
}

// A drop or its restore as a single command: the inverse the apply function gives, then
// the dictionary views learn of the binding (now, or at the end of an open batch).
ExecuteResult execute_destination_drop(const ModelHandle& handle, const UserSettings& user_settings,
                                       const ModelCmd& command) {
    // The answer has two layers: the outer one is empty when the command is not one of the drop
    // variants, the inner one holds the inverse or the error of a drop that was tried. The outer
    // layer must be tested first, since `*done` needs it to be present.
    auto done = apply_destination_drop_variant(command, handle, user_settings);
    if (!done) return lib_utils::fail("{} is not a destination drop", debug_text(command));
    if (!*done) return std::unexpected(std::move(*done).error());
    // Reached after a successful change, so a refused drop sends no notice.
    notify_destination_dictionary_changed(handle);
    return Executed{boxed(std::move(**done)), ModelCmd::description(command)};
}

// One function per command kind, each given the handle, the user settings and the whole
// command (for its description); `execute` dispatches to them.

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::SetProjectPresentation& c) {
    project_presentation::ProjectPresentation replaced = c.presentation;
    // The swap puts the new presentation in and takes the old one out under a single write lock.
    // The old one has to come from the model because this variant carries no `before`. The copy is
    // made beforehand, outside the lock.
    std::swap(handle.write()->presentation, replaced);
    return Executed{boxed(ModelCmd{C::SetProjectPresentation{std::move(replaced)}}), ModelCmd::description(command)};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::SetSignEnumeration& c) {
    // Invalid settings are refused before the model is read or written. Undo runs through this
    // function too, so the settings it puts back are validated as well.
    if (auto valid = sign_enumeration::SignEnumerationSettings::validate(c.settings); !valid) {
        return std::unexpected(std::move(valid.error()));
    }
    // The read guard is a temporary and ends with this statement, before the next one asks for the
    // write lock. The old settings are copied out because the variant carries just the new ones.
    const sign_enumeration::SignEnumerationSettings replaced = handle.read()->sign_enumeration;
    handle.write()->sign_enumeration = c.settings;
    return Executed{boxed(ModelCmd{C::SetSignEnumeration{replaced}}), ModelCmd::description(command)};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command, const C::UpdateName& c) {
    return set_field(handle, command, c, &Model::name);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::UpdateDescription& c) {
    return set_field(handle, command, c, &Model::description);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::UpdateDefaultDestinationMainMessageMode& c) {
    return set_field(handle, command, c, &Model::default_destination_msg_mode);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::UpdateUniversalFontOrder& c) {
    // The list is normalised outside the lock, and undo passes its list through here in the same
    // way. The model thus holds the normalised order even when the command carries repeated fonts.
    std::vector<text_render::UniversalFallbackFont> order = text_render::ordered_unique(c.after);
    {
        const auto project = handle.write();
        // An equal order is left in place. `order` may be moved from after this line, so the
        // inverse below is built from the command's lists.
        if (project->universal_font_order != order) project->universal_font_order = std::move(order);
    }
    // The lists go into the inverse as carried, not normalised, so undo followed by redo gives a
    // command with the same lists as the first one.
    return Executed{boxed(ModelCmd{C::UpdateUniversalFontOrder{c.after, c.before}}), ModelCmd::description(command)};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::UpdateDefaultGroupNamePrefix& c) {
    return set_field(handle, command, c, &Model::default_group_name_prefix);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::UpdateDefaultSigningDistanceM& c) {
    // Just `after` is checked here. The inverse of {10, 25} is {25, 10}, so the old value 10 meets
    // the same check when undo runs it.
    if (auto s = check_distance("Default signing distance", c.after); !s) {
        return std::unexpected(std::move(s.error()));
    }
    return set_field(handle, command, c, &Model::default_signing_distance_m);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::UpdateAutoEnableSigningDistance& c) {
    // This sets the project's option and touches no destination or group;
    // `apply_signing_distance_defaults` builds the batch that carries such a change over to them.
    return set_field(handle, command, c, &Model::auto_enable_signing_distance);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::UpdateDefaultDistanceStepM& c) {
    // A step of zero passes this check, since it refuses just negative and non-finite values.
    if (auto s = check_distance("Default distance step", c.after); !s) {
        return std::unexpected(std::move(s.error()));
    }
    return set_field(handle, command, c, &Model::default_distance_step_m);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::UpdateDefaultOnlyKeepBestRoutePerTarget& c) {
    // The default alone changes, so no refresh is requested. Points that already exist are changed
    // through SetDecisionPointsOnlyKeepBestRoutePerTarget, which does request one when a value
    // differs.
    return set_field(handle, command, c, &Model::default_only_keep_best_route_per_target);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::UpdateDefaultFirstHopConsistencyAggregationGuard& c) {
    return set_field(handle, command, c, &Model::default_first_hop_consistency_aggregation_guard);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::ResetProjectMessageOrder& c) {
    // The change is refused unless the signs still hold `before`, which is what makes the
    // exchanged pair below an exact inverse. The same check meets the undo, with `after` as the
    // expected state.
    if (auto s = apply_message_order_change(handle, c.before, c.after); !s) {
        return std::unexpected(std::move(s.error()));
    }
    return Executed{boxed(ModelCmd{C::ResetProjectMessageOrder{c.after, c.before}}), ModelCmd::description(command)};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command,
                  const C::UpdateMessageSorting& c) {
    if (auto s = apply_model_update_message_sorting(handle, c); !s) {
        return std::unexpected(std::move(s.error()));
    }
    // The fields are filled by position, and the two halves of a pair have the same type. A pair
    // left unexchanged would still compile and make undo wrong, so a field added to the variant
    // must be exchanged here too.
    return Executed{boxed(ModelCmd{C::UpdateMessageSorting{c.after, c.before, c.after_font_order, c.before_font_order,
                                                           c.after_message_order, c.before_message_order}}),
                    ModelCmd::description(command)};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings& user_settings, const ModelCmd& command,
                  const C::DestinationDropOntoTarget&) {
    // The whole command is passed on and not the variant, because the apply function picks the
    // kind of drop itself and the description is made from the command.
    return execute_destination_drop(handle, user_settings, command);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings& user_settings, const ModelCmd& command,
                  const C::DestinationDropCreateTarget&) {
    return execute_destination_drop(handle, user_settings, command);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings& user_settings, const ModelCmd& command,
                  const C::RestoreDestinationDrop&) {
    return execute_destination_drop(handle, user_settings, command);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings& user_settings, const ModelCmd&,
                  const C::SelectionLayoutBatch& c) {
    // The inverse is again a layout batch, with the positions the elements held. They come from
    // the model as it was found, not from the `from` fields of the command.
    auto inverse = apply_model_selection_layout_batch(handle, user_settings, c);
    if (!inverse) return std::unexpected(std::move(inverse.error()));
    return Executed{boxed(ModelCmd{std::move(*inverse)}), c.description};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings& user_settings, const ModelCmd&,
                  const C::SelectionBatch& c) {
    return execute_signmsg_batch_command(handle, user_settings, c.description, *c.commands);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings& user_settings, const ModelCmd&,
                  const C::DestinationDictionaryBatch& c) {
    // Runs just as a SelectionBatch does; the two kinds differ in what `changes_measurement_units`
    // answers for them.
    return execute_signmsg_batch_command(handle, user_settings, c.description, *c.commands);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd&, const C::SignTypeCreate& c) {
    // The key exists once the creation has succeeded, so both the inverse and the name in the
    // description are taken after this call.
    auto key = sign_type::apply_model_signtype_create(handle, c.category, c.code, c.face_configuration, c.color);
    if (!key) return std::unexpected(std::move(key.error()));
    return Executed{boxed(ModelCmd{C::SignTypeRemoved{*key, sign_type::removal_placeholder({})}}),
                    signtype_description("history-create-named-sign-type", sign_type::signtype_name(handle, *key))};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd&, const C::SignTypeDuplicate& c) {
    auto key = sign_type::apply_model_signtype_duplicate(handle, c.source);
    if (!key) return std::unexpected(std::move(key.error()));
    // The inverse removes the copy by its key. Running that removal gives back a SignTypeRemoved
    // with the full definition, so redo puts the copy back under the same key and does not
    // duplicate the source a second time. Later commands that refer to the key keep their meaning.
    return Executed{boxed(ModelCmd{C::SignTypeRemoved{*key, sign_type::removal_placeholder({})}}),
                    signtype_description("history-duplicate-named-sign-type", sign_type::signtype_name(handle, *key))};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings& user_settings, const ModelCmd&,
                  const C::SignTypeUpdated& c) {
    return sign_type::execute_signtype_update(c, handle, user_settings);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings& user_settings, const ModelCmd&,
                  const C::SignTypeUpdatedRestore& c) {
    return sign_type::execute_signtype_update_restore(c, handle, user_settings);
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd&, const C::SignTypeRemoved& c) {
    // The name is looked up by key, so this must come before the removal, after which the type is
    // no longer there to ask.
    const CommandDescription description =
        signtype_description("history-delete-named-sign-type", sign_type::signtype_name(handle, c.sign_type));
    // The code of the carried definition decides the direction, and the two branches are each
    // other's inverse: removing hands back the definition for putting it in again, and putting it
    // in hands back a placeholder for removing.
    if (c.definition->code.empty()) {
        auto removed = sign_type::apply_model_signtype_remove(handle, c.sign_type);
        if (!removed) return std::unexpected(std::move(removed.error()));
        return Executed{boxed(ModelCmd{C::SignTypeRemoved{c.sign_type, std::move(*removed)}}), description};
    }
    sign_type::apply_model_signtype_reinsert(handle, c.sign_type, c.definition);
    return Executed{boxed(ModelCmd{C::SignTypeRemoved{c.sign_type, sign_type::removal_placeholder({})}}), description};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings&, const ModelCmd& command, const C::SetLengthUnit& c) {
    // What the values are now, so that the inverse puts them back unconverted.
    std::optional<lib_utils::Box<lib_model::model::MeasuredValues>> captured;
    {
        // One lock spans the capture, the conversion and the announcement, so the captured values
        // belong exactly to the state that is converted.
        const auto project = handle.write();
        // A restore counts as a change even when the unit is already `after`, because it may still
        // put other values in place. Without a restore and with the unit unchanged, nothing is
        // captured and the inverse carries no values.
        const bool changes = c.restore || project->length_unit != c.after;
        // Must run before the next line, which overwrites the values. For Meter to Foot this keeps
        // the metre values; undo puts them back and captures the foot values for redo. Converting
        // back by arithmetic could leave rounding differences instead.
        if (changes) captured = project->measured_values();
        auto s = c.restore ? project->restore_length_unit(c.after, **c.restore) : project->set_length_unit(c.after);
        if (!s) return std::unexpected(std::move(s.error()));
        // Sent after success and still under the write lock, also when the unit was already
        // `after`. A failed conversion has returned above without announcing anything.
        project->messenger.announce(Msg{Msg::ModelLengthUnitChanged{c.after}});
    }
    return Executed{boxed(ModelCmd{C::SetLengthUnit{c.after, c.before, std::move(captured)}}),
                    ModelCmd::description(command)};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings& user_settings, const ModelCmd& command,
                  const C::UpdateDefaultGroupDisclosureDistanceM& c) {
    if (auto s = check_distance("Default group disclosure distance", c.after); !s) {
        return std::unexpected(std::move(s.error()));
    }
    bool changed = false;
    {
        const auto project = handle.write();
        // Minus zero equals zero here, so a model holding 0 keeps it when given -0 and no refresh
        // follows.
        if (!(project->default_group_disclosure_distance_m == c.after)) {
            project->default_group_disclosure_distance_m = c.after;
            changed = true;
        }
    }
    // This default does not go through `set_field` because a changed value calls for a refresh of
    // the signs. The request comes after the block so that the write lock is released first.
    if (changed) request_all_signs_refresh(handle, user_settings);
    return Executed{boxed(ModelCmd{C::UpdateDefaultGroupDisclosureDistanceM{c.after, c.before}}),
                    ModelCmd::description(command)};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings& user_settings, const ModelCmd& command,
                  const C::SetDecisionPointsOnlyKeepBestRoutePerTarget& c) {
    // The member pointer is all that separates this command from the first-hop one below; lookup,
    // capture and refresh are shared. The returned list becomes the inverse as it is, already
    // exchanged.
    auto inverse = set_decision_points(handle, user_settings, c.points,
                                       &lib_model::path::PathPoint::only_keep_best_route_per_target);
    if (!inverse) return std::unexpected(std::move(inverse.error()));
    return Executed{boxed(ModelCmd{C::SetDecisionPointsOnlyKeepBestRoutePerTarget{std::move(*inverse)}}),
                    ModelCmd::description(command)};
}

ExecuteResult run(const ModelHandle& handle, const UserSettings& user_settings, const ModelCmd& command,
                  const C::SetDecisionPointsFirstHopConsistencyAggregationGuard& c) {
    auto inverse = set_decision_points(handle, user_settings, c.points,
                                       &lib_model::path::PathPoint::first_hop_consistency_aggregation_guard);
    if (!inverse) return std::unexpected(std::move(inverse.error()));
    return Executed{boxed(ModelCmd{C::SetDecisionPointsFirstHopConsistencyAggregationGuard{std::move(*inverse)}}),
                    ModelCmd::description(command)};
}

}  // namespace

// The overload of `run` is chosen by the type of the active alternative. A kind added to `Kind`
// without its own `run` stops the build here instead of being ignored at run time.
ExecuteResult execute(const ModelCmd& command, ModelHandle handle, const UserSettings& user_settings) {
    return std::visit([&](const auto& c) { return run(handle, user_settings, command, c); }, command.kind);
}

// Compares the command with the model as it is now, so it has to be asked before the command is
// executed: once SetLengthUnit to Foot has run, the model holds Foot and the answer is false.
bool changes_measurement_units(const ModelCmd& command, const Model& project) {
    using C = ModelCmd;
    return std::visit(lib_utils::overloaded{
                          [&](const C::SetProjectPresentation& c) {
                              return c.presentation.walking_distance_unit !=
                                         project.presentation.walking_distance_unit ||
                                     c.presentation.sign_dimension_unit != project.presentation.sign_dimension_unit;
                          },
                          [&](const C::SetLengthUnit& c) { return c.after != project.length_unit; },
                          [&](const C::DestinationDictionaryBatch& c) {
                              // Items are compared with the present model, not with what other
                              // items would leave. On a model in Meter, a batch with one item to
                              // Foot and one back to Meter answers true because of the first,
                              // although the unit ends unchanged. An empty batch answers false.
                              for (const CompositeItem& item : *c.commands) {
                                  if (changes_measurement_units(item, project)) return true;
                              }
                              return false;
                          },
                          [](const auto&) { return false; },
                      },
                      command.kind);
}

// Decided by the kind and not by the number of items: a batch with one item or none counts as
// well, while a SelectionLayoutBatch, which moves its elements in one go, does not.
bool is_multi_step(const ModelCmd& command) {
    return command.is<ModelCmd::SelectionBatch>() || command.is<ModelCmd::DestinationDictionaryBatch>();
}

// Nothing is returned that would close the batch by itself; the caller has to keep track of it and
// call `finish_live_batch`, also after a command in between has failed.
void ModelCmd::begin_live_batch(const ModelHandle& handle) { open_signmsg_batch(handle); }

// Does the same work as `execute_destination_drop`, but hands the inverse back as a plain
// ModelCmd, so that the caller can collect the inverses of a gesture as values.
lib_utils::Result<ExecutedValue<ModelCmd>> ModelCmd::execute_in_live_batch(const ModelCmd& command,
                                                                           ModelHandle handle,
                                                                           const UserSettings& user_settings) {
    auto done = apply_destination_drop_variant(command, handle, user_settings);
    if (!done) {
        return lib_utils::fail("{} cannot be executed inside a live model batch",
                               ModelCmd::description(command).label());
    }
    if (!*done) return std::unexpected(std::move(*done).error());
    notify_destination_dictionary_changed(handle);
    // This path does not go through `execute`, and the flag is set here under a short write lock
    // of its own. A drop that failed has returned above and leaves the flag as it was.
    handle.write()->model_dirty = true;
    return ExecutedValue<ModelCmd>{std::move(**done), ModelCmd::description(command)};
}

// Closing can fail, and the status is handed to the caller; the inverses returned by the commands
// of the gesture are not touched here.
lib_utils::Status ModelCmd::finish_live_batch(ModelHandle handle, const UserSettings& user_settings) {
    return finish_signmsg_batch(handle, user_settings);
}

}  // namespace lib_model::commands::model
