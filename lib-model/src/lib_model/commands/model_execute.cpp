// Execution of the model commands: the frame of `execute`, the project-field and default
// setters, `changes_measurement_units`, the batches and the live model batches.
//
// Every setter takes the model write lock around its own change and nothing across the
// command; the inverse is built from the command's own fields after the change
// succeeded (only SetProjectPresentation and SetSignEnumeration read the value they
// replace from the model).

#include <utility>

#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::model {

namespace {

using lib_model::model::Model;

// Sets one field of the model under the write lock; the inverse exchanges the pair.
template <class Variant, class Field>
ExecuteResult set_field(const ModelHandle& handle, const ModelCmd& command, const Variant& change, Field Model::*field) {
    handle.write().get().*field = change.after;
    return Executed{boxed(ModelCmd{Variant{change.after, change.before}}), ModelCmd::description(command)};
}

// The variants whose apply functions are not part of this build fail cleanly,
// changing nothing.
ExecuteResult not_executable_yet(std::string_view variant) {
    return lib_utils::fail("{} cannot be executed yet", variant);
}

// The items of a batch as one multi command inside a sign-message batch: undo and redo
// run inside a batch too and keep the batch's description.
ExecuteResult execute_signmsg_batch_command(const ModelHandle& handle, const UserSettings& user_settings,
                                            const CommandDescription& description,
                                            const std::vector<CompositeItem>& commands) {
    MultiCmd multi{commands, description};
    const SignMsgBatchCmd batch(description, boxed(std::move(multi)));
    return batch.execute(handle, user_settings);
}

}  // namespace

ExecuteResult execute(const ModelCmd& command, ModelHandle handle, const UserSettings& user_settings) {
    using C = ModelCmd;
    return std::visit(
        lib_utils::overloaded{
            [&](const C::SetProjectPresentation& c) -> ExecuteResult {
                project_presentation::ProjectPresentation replaced = c.presentation;
                std::swap(handle.write()->presentation, replaced);
                return Executed{boxed(ModelCmd{C::SetProjectPresentation{std::move(replaced)}}),
                                ModelCmd::description(command)};
            },
            [&](const C::SetSignEnumeration& c) -> ExecuteResult {
                if (auto valid = sign_enumeration::SignEnumerationSettings::validate(c.settings); !valid) {
                    return std::unexpected(std::move(valid.error()));
                }
                const sign_enumeration::SignEnumerationSettings replaced = handle.read()->sign_enumeration;
                handle.write()->sign_enumeration = c.settings;
                return Executed{boxed(ModelCmd{C::SetSignEnumeration{replaced}}), ModelCmd::description(command)};
            },
            [&](const C::UpdateName& c) { return set_field(handle, command, c, &Model::name); },
            [&](const C::UpdateDescription& c) { return set_field(handle, command, c, &Model::description); },
            [&](const C::UpdateDefaultDestinationMainMessageMode& c) {
                return set_field(handle, command, c, &Model::default_destination_msg_mode);
            },
            [&](const C::UpdateUniversalFontOrder& c) -> ExecuteResult {
                std::vector<text_render::UniversalFallbackFont> order = text_render::ordered_unique(c.after);
                {
                    const auto project = handle.write();
                    if (project->universal_font_order != order) project->universal_font_order = std::move(order);
                }
                return Executed{boxed(ModelCmd{C::UpdateUniversalFontOrder{c.after, c.before}}),
                                ModelCmd::description(command)};
            },
            [&](const C::UpdateDefaultGroupNamePrefix& c) {
                return set_field(handle, command, c, &Model::default_group_name_prefix);
            },
            [&](const C::UpdateDefaultSigningDistanceM& c) {
                return set_field(handle, command, c, &Model::default_signing_distance_m);
            },
            [&](const C::UpdateAutoEnableSigningDistance& c) {
                return set_field(handle, command, c, &Model::auto_enable_signing_distance);
            },
            [&](const C::UpdateDefaultDistanceStepM& c) {
                return set_field(handle, command, c, &Model::default_distance_step_m);
            },
            [&](const C::UpdateDefaultOnlyKeepBestRoutePerTarget& c) {
                return set_field(handle, command, c, &Model::default_only_keep_best_route_per_target);
            },
            [&](const C::UpdateDefaultFirstHopConsistencyAggregationGuard& c) {
                return set_field(handle, command, c, &Model::default_first_hop_consistency_aggregation_guard);
            },
            [&](const C::SelectionBatch& c) {
                return execute_signmsg_batch_command(handle, user_settings, c.description, *c.commands);
            },
            [&](const C::DestinationDictionaryBatch& c) {
                return execute_signmsg_batch_command(handle, user_settings, c.description, *c.commands);
            },
            // The length-unit change (it converts the whole project), the group disclosure
            // distance and the decision-point route options (they refresh the sign
            // messages) come with the model operations and the refresh policy they need.
            [](const C::SetLengthUnit&) { return not_executable_yet("SetLengthUnit"); },
            [](const C::UpdateDefaultGroupDisclosureDistanceM&) {
                return not_executable_yet("UpdateDefaultGroupDisclosureDistanceM");
            },
            [](const C::SetDecisionPointsOnlyKeepBestRoutePerTarget&) {
                return not_executable_yet("SetDecisionPointsOnlyKeepBestRoutePerTarget");
            },
            [](const C::SetDecisionPointsFirstHopConsistencyAggregationGuard&) {
                return not_executable_yet("SetDecisionPointsFirstHopConsistencyAggregationGuard");
            },
        },
        command.kind);
}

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
                              for (const CompositeItem& item : *c.commands) {
                                  if (changes_measurement_units(item, project)) return true;
                              }
                              return false;
                          },
                          [](const auto&) { return false; },
                      },
                      command.kind);
}

bool is_multi_step(const ModelCmd& command) {
    return command.is<ModelCmd::SelectionBatch>() || command.is<ModelCmd::DestinationDictionaryBatch>();
}

void ModelCmd::begin_live_batch(const ModelHandle& handle) { open_signmsg_batch(handle); }

lib_utils::Result<ExecutedValue<ModelCmd>> ModelCmd::execute_in_live_batch(const ModelCmd& command, ModelHandle,
                                                                           const UserSettings&) {
    // Only the destination drops run inside a live batch; none of the variants of this
    // build is one.
    return lib_utils::fail("{} cannot be executed inside a live model batch", ModelCmd::description(command).label());
}

lib_utils::Status ModelCmd::finish_live_batch(ModelHandle handle, const UserSettings& user_settings) {
    return finish_signmsg_batch(handle, user_settings);
}

}  // namespace lib_model::commands::model
