/*
 * Turns model commands into text in two forms: the description shown in the history and a debug
 * form that spells out the variant with its fields. Both visit the command's variant and work from
 * the command alone, without access to the model. Batches carry their own description, and their
 * debug text is assembled from the texts of the items inside. Small helpers supply the recurring
 * shapes, such as a before and after pair or a shortened sign type.
 */
#include "lib_model/commands/model.hpp"

#include "lib_model/commands/multi.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::model {

namespace {

// Field texts of the debug form (lib_model/debug_text.hpp).
using lib_model::debug::debug_text;

// Prints the four stored channel values in array order, with no conversion.
std::string color_text(const lib_geometry::Color32& color) {
    return fmt::format("Color32({}, {}, {}, {})", color.rgba[0], color.rgba[1], color.rgba[2], color.rgba[3]);
}

// A sign type's code and category, as the sign type variants print their definitions.
std::string signtype_text(const ::lib_model::sign::sign_type::SignType& type) {
    // Doubled braces in a format string print as single ones, so the result reads SignType { code:
    // ..., category: ... }. Only these two fields are shown, so definitions that differ elsewhere
    // give the same text.
    return fmt::format("SignType {{ code: {}, category: {} }}", debug_text(type.code),
                       ::lib_model::sign::sign_type::enums::debug_text(type.category));
}

// Covers the variants that hold one value before and one after. Both must have the same type, and
// a change of name prints as UpdateName(before, after).
template <class T>
std::string debug_pair(std::string_view variant, const T& before, const T& after) {
    return fmt::format("{}({}, {})", variant, debug_text(before), debug_text(after));
}

// Joins the texts of the items, in the order they are listed, behind the batch's description. An
// item can hold a ModelCmd, so the result can contain further command texts.
std::string batch_debug_text(std::string_view variant, const CommandDescription& description,
                             const std::vector<CompositeItem>& commands) {
    std::string items;
    for (const CompositeItem& item : commands) {
        // The separator goes in front of each item except the first: A, B and C give "A, B, C",
        // and an empty batch gives "[]" with no stray comma.
        if (!items.empty()) items += ", ";
        items += commands::debug_text(item);
    }
    return fmt::format("{} {{ description: {}, commands: [{}] }}", variant, commands::debug_text(description), items);
}

}  // namespace

// Printed as a bare tuple without the type's name, in the order point, before, after.
std::string debug_text(const DecisionPointChange& change) {
    return fmt::format("({}, {}, {})", lib_model::debug::debug_text(change.point),
                       lib_model::debug::debug_text(change.before), lib_model::debug::debug_text(change.after));
}

// The old position comes before the new one, so the text reads in the direction of the move.
std::string debug_text(const PathPointLayoutMove& move) {
    return fmt::format("({}, {}, {})", lib_model::debug::debug_text(move.point), lib_model::debug::debug_text(move.from),
                       lib_model::debug::debug_text(move.to));
}

// Same shape as the path point move, with the sign in first place.
std::string debug_text(const SignLayoutMove& move) {
    return fmt::format("({}, {}, {})", lib_model::debug::debug_text(move.sign), lib_model::debug::debug_text(move.from),
                       lib_model::debug::debug_text(move.to));
}

// Holds no earlier state, so the tuple is just the level and the position.
std::string debug_text(const CreatedDropTarget& target) {
    return fmt::format("({}, {})", lib_model::debug::debug_text(target.level), lib_model::debug::debug_text(target.pos));
}

// The switch has no default label, so a compiler can point out an enumerator that is missing here.
std::string debug_text(SigningDistanceSelection selection) {
    switch (selection) {
        case SigningDistanceSelection::All: return "All";
        case SigningDistanceSelection::Enabled: return "Enabled";
        case SigningDistanceSelection::Matching: return "Matching";
    }
    // Reached only by a value outside the three enumerators, for instance one made by a cast; it
    // keeps the function from ending without a return.
    return "?";
}

// Needs only the command, so it can be called without a model lock. The price is that sign types
// cannot be looked up by key, and their entries therefore pass no name. The visitor has no
// catch-all: a new variant does not compile until it is given a description.
CommandDescription ModelCmd::description(const ModelCmd& command) {
    return std::visit(
        lib_utils::overloaded{
            [](const SetProjectPresentation&) { return CommandDescription::plain("history-set-project-presentation"); },
            [](const SetSignEnumeration&) {
                return CommandDescription::plain("history-set-sign-instance-enumeration");
            },
            [](const SetLengthUnit&) { return CommandDescription::plain("history-set-length-unit"); },
            [](const UpdateName&) { return CommandDescription::plain("history-update-project-name"); },
            [](const UpdateDescription&) { return CommandDescription::plain("history-update-project-description"); },
            [](const UpdateDefaultDestinationMainMessageMode&) {
                return CommandDescription::plain("history-update-default-destination-msg-mode");
            },
            [](const UpdateUniversalFontOrder&) {
                return CommandDescription::plain("history-update-universal-font-order");
            },
            [](const UpdateDefaultGroupNamePrefix&) {
                return CommandDescription::plain("history-update-default-group-name-prefix");
            },
            [](const UpdateDefaultGroupDisclosureDistanceM&) {
                return CommandDescription::plain("history-update-default-group-disclosure-distance");
            },
            [](const UpdateDefaultSigningDistanceM&) {
                return CommandDescription::plain("history-update-default-signing-distance");
            },
            [](const UpdateAutoEnableSigningDistance&) {
                return CommandDescription::plain("history-update-automatic-signing-distance-enablement");
            },
            [](const UpdateDefaultDistanceStepM&) {
                return CommandDescription::plain("history-update-default-distance-step");
            },
            [](const UpdateDefaultOnlyKeepBestRoutePerTarget&) {
                // The project default and the values set on decision points are separate commands
                // with separate messages; this one is for the default.
                return CommandDescription::plain("history-update-default-decision-point-route-selection");
            },
            [](const SetDecisionPointsOnlyKeepBestRoutePerTarget&) {
                // Worded as a reset, which tells it apart in the history from the change of the
                // default above.
                return CommandDescription::plain("history-reset-decision-point-route-selection");
            },
            [](const UpdateDefaultFirstHopConsistencyAggregationGuard&) {
                return CommandDescription::plain("history-update-default-message-aggregation-guard");
            },
            [](const SetDecisionPointsFirstHopConsistencyAggregationGuard&) {
                // The aggregation guard follows the same split: an update message for the default
                // and a reset message for the decision points.
                return CommandDescription::plain("history-reset-decision-point-message-aggregation-guard");
            },
            [](const ResetProjectMessageOrder&) {
                return CommandDescription::plain("history-reset-project-message-order");
            },
            [](const UpdateMessageSorting&) {
                return CommandDescription::plain("history-update-project-message-display");
            },
            [](const DestinationDropOntoTarget&) {
                // Dropping onto an existing target, creating a target by the drop and restoring a
                // drop share one message, so the history reads the same for all three.
                return CommandDescription::plain("history-drop-target-destination");
            },
            [](const DestinationDropCreateTarget&) {
                return CommandDescription::plain("history-drop-target-destination");
            },
            [](const RestoreDestinationDrop&) { return CommandDescription::plain("history-drop-target-destination"); },
            [](const SelectionLayoutBatch& batch) { return *batch.description; },
            [](const SelectionBatch& batch) { return batch.description; },
            [](const DestinationDictionaryBatch& batch) { return batch.description; },
            [](const SignTypeCreate&) { return signtype_description("history-create-named-sign-type", std::nullopt); },
            [](const SignTypeDuplicate&) {
                // No name is passed, so the text shows "?" in its place.
                return signtype_description("history-duplicate-named-sign-type", std::nullopt);
            },
            [](const SignTypeUpdated&) { return signtype_description("history-update-named-sign-type", std::nullopt); },
            [](const SignTypeUpdatedRestore&) {
                // Uses the same message as SignTypeUpdated, so the update and its restore cannot
                // be told apart by their description.
                return signtype_description("history-update-named-sign-type", std::nullopt);
            },
            [](const SignTypeRemoved&) { return signtype_description("history-delete-named-sign-type", std::nullopt); },
        },
        command.kind);
}

// Builds the description of a sign type command from a message and an optional name. Callers that
// know the name pass it; the visitor above passes nullopt.
CommandDescription signtype_description(lib_i18n::MessageId message, std::optional<std::string_view> name) {
    // A missing and an empty name both become "?", while "EX1" is shown as it is. The presence
    // test has to come first, because reading an empty optional is undefined.
    const std::string_view shown = name && !name->empty() ? *name : std::string_view("?");
    return CommandDescription::plain(message).with_argument("name", shown);
}

// Writes the variant's name followed by its fields, in parentheses for plain values and in braces
// with labels where there are many. As in the description, each variant needs its own entry or the
// visit does not compile.
std::string debug_text(const ModelCmd& command) {
    using C = ModelCmd;
    return std::visit(
        lib_utils::overloaded{
            [](const C::SetProjectPresentation& c) {
                // The command prints a single value, with no earlier one beside it, unlike the
                // pairs further down.
                return fmt::format("SetProjectPresentation({})", project_presentation::debug_text(c.presentation));
            },
            [](const C::SetSignEnumeration& c) {
                return fmt::format("SetSignEnumeration({})", sign_enumeration::debug_text(c.settings));
            },
            [](const C::SetLengthUnit& c) {
                // Without values to restore, the command prints as an ordinary pair. With them, a
                // third part is added, wrapped in Some(...).
                if (!c.restore) return debug_pair("SetLengthUnit", c.before, c.after);
                // The first dereference opens the optional tested just above, the second reaches
                // the values held inside it. Binding a reference avoids copying what may be large
                // lists.
                const lib_model::model::MeasuredValues& v = **c.restore;
                // Only the sizes of the five collections are printed, as in "levels: 2,
                // pathpoints: 40", which keeps the text short for a big project. Two commands with
                // equal counts but different values therefore look alike, so this text is no basis
                // for comparing them.
                return fmt::format("SetLengthUnit({}, {}, Some(MeasuredValues {{ levels: {}, pathpoints: {}, "
                                   "pathsegment_lengths: {}, signs: {}, message_distances: {} }}))",
                                   debug_text(c.before), debug_text(c.after), v.levels.size(), v.pathpoints.size(),
                                   v.pathsegment_lengths.size(), v.signs.size(), v.message_distances.size());
            },
            [](const C::UpdateName& c) { return debug_pair("UpdateName", c.before, c.after); },
            [](const C::UpdateDescription& c) { return debug_pair("UpdateDescription", c.before, c.after); },
            [](const C::UpdateDefaultDestinationMainMessageMode& c) {
                // Has the form of `debug_pair`, written out so that the mode's own text function
                // is named explicitly.
                return fmt::format("UpdateDefaultDestinationMainMessageMode({}, {})",
                                   dest_dict::model::debug_text(c.before), dest_dict::model::debug_text(c.after));
            },
            [](const C::UpdateUniversalFontOrder& c) {
                return debug_pair("UpdateUniversalFontOrder", c.before, c.after);
            },
            [](const C::UpdateDefaultGroupNamePrefix& c) {
                return debug_pair("UpdateDefaultGroupNamePrefix", c.before, c.after);
            },
            [](const C::UpdateDefaultGroupDisclosureDistanceM& c) {
                return debug_pair("UpdateDefaultGroupDisclosureDistanceM", c.before, c.after);
            },
            [](const C::UpdateDefaultSigningDistanceM& c) {
                return debug_pair("UpdateDefaultSigningDistanceM", c.before, c.after);
            },
            [](const C::UpdateAutoEnableSigningDistance& c) {
                return debug_pair("UpdateAutoEnableSigningDistance", c.before, c.after);
            },
            [](const C::UpdateDefaultDistanceStepM& c) {
                return debug_pair("UpdateDefaultDistanceStepM", c.before, c.after);
            },
            [](const C::UpdateDefaultOnlyKeepBestRoutePerTarget& c) {
                return debug_pair("UpdateDefaultOnlyKeepBestRoutePerTarget", c.before, c.after);
            },
            [](const C::SetDecisionPointsOnlyKeepBestRoutePerTarget& c) {
                // Prints the list of points where the matching default command prints a before and
                // after pair.
                return fmt::format("SetDecisionPointsOnlyKeepBestRoutePerTarget({})", debug_text(c.points));
            },
            [](const C::UpdateDefaultFirstHopConsistencyAggregationGuard& c) {
                return debug_pair("UpdateDefaultFirstHopConsistencyAggregationGuard", c.before, c.after);
            },
            [](const C::SetDecisionPointsFirstHopConsistencyAggregationGuard& c) {
                return fmt::format("SetDecisionPointsFirstHopConsistencyAggregationGuard({})", debug_text(c.points));
            },
            [](const C::ResetProjectMessageOrder& c) { return debug_pair("ResetProjectMessageOrder", c.before, c.after); },
            [](const C::UpdateMessageSorting& c) {
                // Three settings are printed, each as before and then after: the sorting, the font
                // order and the message order. The arguments are matched to the labels by position
                // alone, so a new field must be added at the same place in both.
                return fmt::format(
                    "UpdateMessageSorting {{ before: {}, after: {}, before_font_order: {}, after_font_order: {}, "
                    "before_message_order: {}, after_message_order: {} }}",
                    message_sorting::debug_text(c.before), message_sorting::debug_text(c.after),
                    debug_text(c.before_font_order), debug_text(c.after_font_order), debug_text(c.before_message_order),
                    debug_text(c.after_message_order));
            },
            [](const C::DestinationDropOntoTarget& c) {
                // Gives the dropped destination first and the one it landed on second.
                return fmt::format("DestinationDropOntoTarget({}, {})", debug_text(c.destination), debug_text(c.target));
            },
            [](const C::DestinationDropCreateTarget& c) {
                // Adds the level and the position where the new target is made, placed between the
                // dropped destination and the target.
                return fmt::format("DestinationDropCreateTarget({}, {}, {}, {})", debug_text(c.destination),
                                   debug_text(c.level), debug_text(c.pos), debug_text(c.target));
            },
            [](const C::RestoreDestinationDrop& c) {
                // Eight labels are filled by eight arguments in the same order. Several are ids of
                // a similar kind, so swapping two could still compile and would print values under
                // the wrong labels.
                return fmt::format(
                    "RestoreDestinationDrop {{ destination_id: {}, previous_target_id: {}, destination_target_id: {}, "
                    "destination_previous_destination: {}, previous_level_key: {}, previous_level_code: {}, "
                    "created_target: {}, previous_target_name: {} }}",
                    debug_text(c.destination_id), debug_text(c.previous_target_id), debug_text(c.destination_target_id),
                    debug_text(c.destination_previous_destination), debug_text(c.previous_level_key),
                    debug_text(c.previous_level_code), debug_text(c.created_target), debug_text(c.previous_target_name));
            },
            [](const C::SelectionLayoutBatch& c) {
                // Both lists of moves are printed in full, unlike the restore values of
                // SetLengthUnit, so this text grows with the size of the selection.
                return fmt::format("SelectionLayoutBatch {{ description: {}, pathpoint_moves: {}, sign_moves: {} }}",
                                   commands::debug_text(c.description), debug_text(c.pathpoint_moves),
                                   debug_text(c.sign_moves));
            },
            [](const C::SelectionBatch& c) { return batch_debug_text("SelectionBatch", c.description, *c.commands); },
            [](const C::DestinationDictionaryBatch& c) {
                // Goes through the same helper as SelectionBatch, so the two forms differ only in
                // the variant name in front.
                return batch_debug_text("DestinationDictionaryBatch", c.description, *c.commands);
            },
            [](const C::SignTypeCreate& c) {
                // The face configuration is handed to the formatter as it is, so its type must be
                // one that the formatter can print by itself. The other three fields go through a
                // text function.
                return fmt::format("SignTypeCreate({}, {}, {}, {})", ::lib_model::sign::sign_type::enums::debug_text(c.category),
                                   debug_text(c.code), c.face_configuration, color_text(c.color));
            },
            [](const C::SignTypeDuplicate& c) { return fmt::format("SignTypeDuplicate({})", debug_text(c.source)); },
            [](const C::SignTypeUpdated& c) {
                // Both definitions are shortened to code and category. An update that changes
                // neither of them prints the same definition twice, although the sign type did
                // change.
                return fmt::format("SignTypeUpdated({}, {}, {})", debug_text(c.sign_type), signtype_text(c.before),
                                   signtype_text(c.after));
            },
            [](const C::SignTypeUpdatedRestore& c) {
                std::string orders;
                for (const auto& snapshot : c.restored_message_order) {
                    // The right-hand side is built before it is appended, so the emptiness test
                    // still sees the old text: the first entry gets no separator, each later one
                    // gets ", ".
                    orders += (orders.empty() ? "" : ", ") + message_sorting::debug_text(snapshot);
                }
                std::string messages;
                for (const auto& [key, message] : c.restored_messages) {
                    // Only the key of each restored message is printed, with its content left out
                    // to keep the text short.
                    messages += (messages.empty() ? "" : ", ") + debug_text(key);
                }
                // The brackets around the last two lists are part of the format string, so an
                // empty list still prints as "[]".
                return fmt::format(
                    "SignTypeUpdatedRestore {{ sign_type_key: {}, old_sign_type: {}, new_sign_type: {}, "
                    "restored_message_order: [{}], restored_messages: [{}] }}",
                    debug_text(c.sign_type_key), signtype_text(c.old_sign_type), signtype_text(c.new_sign_type), orders,
                    messages);
            },
            [](const C::SignTypeRemoved& c) {
                // Written out in place, but in the same form that `signtype_text` gives, so
                // removed and updated sign types read alike.
                return fmt::format("SignTypeRemoved({}, SignType {{ code: {}, category: {} }})", debug_text(c.sign_type),
                                   debug_text(c.definition->code),
                                   ::lib_model::sign::sign_type::enums::debug_text(c.definition->category));
            },
        },
        command.kind);
}

}  // namespace lib_model::commands::model
