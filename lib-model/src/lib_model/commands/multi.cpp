/*
 * Runs a list of concrete commands as one undoable step, and supplies the debug text, the unit
 * query and the command object for the items in it. An item is a variant, so the item functions
 * visit or probe the held value and hand it to the overload of its own command set. `execute` only
 * forwards to `execute_items`, which feeds the items by index to `execute_all_or_revert` and wraps
 * the inverses it gets back in a `CompositeCmd`. Nothing is kept between calls.
 */
#include "lib_model/commands/multi.hpp"

#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/composite.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands {

namespace {

// Compares exact types, so callers pass the decayed command type; a new alternative of
// `CompositeItem::Kind` needs its own line here.
template <class C>
std::string_view item_name() {
    if constexpr (std::is_same_v<C, dest_dict::commands::DestinationCmd>) return "Destination";
    if constexpr (std::is_same_v<C, dest_dict::commands::DestinationGroupCmd>) return "DestinationGroup";
    if constexpr (std::is_same_v<C, dest_dict::commands::DestinationMembershipCmd>) return "DestinationMembership";
    if constexpr (std::is_same_v<C, dest_dict::commands::DestinationHierarchyOverrideCmd>) {
        return "DestinationHierarchyOverride";
    }
    if constexpr (std::is_same_v<C, path_point::PathPointCmd>) return "PathPoint";
    if constexpr (std::is_same_v<C, path_segment::PathSegmentCmd>) return "PathSegment";
    if constexpr (std::is_same_v<C, sign::SignCmd>) return "Sign";
    if constexpr (std::is_same_v<C, level::LevelCmd>) return "Level";
    if constexpr (std::is_same_v<C, model::ModelCmd>) return "Model";
}

}  // namespace

std::string debug_text(const CompositeItem& item) {
    return std::visit(
        [](const auto& command) {
            return fmt::format("{}({})", item_name<std::decay_t<decltype(command)>>(), debug_text(command));
        },
        item.kind);
}

std::string debug_text(const MultiCmd& command) {
    std::string text = "MultiCmd { commands: [";
    for (std::size_t i = 0; i < command.commands.size(); ++i) {
        if (i > 0) text += ", ";
        text += debug_text(command.commands[i]);
    }
    text += "], description: ";
    // With no items and no description the whole text is `MultiCmd { commands: [], description:
    // None }`.
    text += command.description ? "Some(" + debug_text(*command.description) + ")" : std::string("None");
    text += " }";
    return text;
}

UndoableBox to_undoable(const CompositeItem& item) {
    return std::visit([](const auto& command) { return boxed(command); }, item.kind);
}

bool changes_measurement_units(const CompositeItem& item, const lib_model::model::Model& project) {
    // `get_if` gives null for an item of another kind, so the null test has to stand before the
    // dereference.
    const auto* command = item.get_if<model::ModelCmd>();
    return command != nullptr && changes_measurement_units(*command, project);
}

ExecuteResult execute(const MultiCmd& command, ModelHandle model, const UserSettings& user_settings) {
    return execute_items(command.commands, command.description, std::move(model), user_settings);
}

ExecuteResult execute_items(std::span<const CompositeItem> items, const std::optional<CommandDescription>& description,
                            ModelHandle model, const UserSettings& user_settings) {
    // As the composite of the items' command objects runs: last to first, taken back on
    // a failure; each item's command run as its object would run it.
    auto inverses = execute_all_or_revert(
        items.size(),
        [&](std::size_t i) {
            // The visit hands over the held command by reference, straight from the caller's list,
            // so the span must stay valid until the whole run is over.
            return std::visit([&](const auto& command) { return detail::execute_value(command, model, user_settings); },
                              items[i].kind);
        },
        model, user_settings);
    // A failure passes the error on alone: no composite inverse is built, so there is no step to
    // undo.
    if (!inverses) return std::unexpected(std::move(inverses.error()));
    return Executed{std::make_unique<CompositeCmd>(std::move(*inverses)),
                    description ? *description : composite_description()};
}

bool changes_measurement_units(const MultiCmd& command, const lib_model::model::Model& model) {
    for (const CompositeItem& item : command.commands) {
        if (changes_measurement_units(item, model)) return true;
    }
    return false;
}

bool is_multi_step(const MultiCmd&) { return true; }

}  // namespace lib_model::commands
