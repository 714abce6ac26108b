#include "lib_model/commands/multi.hpp"

#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/composite.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands {

namespace {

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
    text += command.description ? "Some(" + debug_text(*command.description) + ")" : std::string("None");
    text += " }";
    return text;
}

UndoableBox to_undoable(const CompositeItem& item) {
    return std::visit([](const auto& command) { return boxed(command); }, item.kind);
}

bool changes_measurement_units(const CompositeItem& item, const lib_model::model::Model& project) {
    const auto* command = item.get_if<model::ModelCmd>();
    return command != nullptr && changes_measurement_units(*command, project);
}

ExecuteResult execute(const MultiCmd& command, ModelHandle model, const UserSettings& user_settings) {
    std::vector<UndoableBox> commands;
    commands.reserve(command.commands.size());
    for (const CompositeItem& item : command.commands) commands.push_back(to_undoable(item));
    ExecuteResult done = CompositeCmd(std::move(commands)).execute(std::move(model), user_settings);
    if (done && command.description) done->description = *command.description;
    return done;
}

bool changes_measurement_units(const MultiCmd& command, const lib_model::model::Model& model) {
    for (const CompositeItem& item : command.commands) {
        if (changes_measurement_units(item, model)) return true;
    }
    return false;
}

bool is_multi_step(const MultiCmd&) { return true; }

}  // namespace lib_model::commands
