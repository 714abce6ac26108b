#include "lib_model/commands/level.hpp"

#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::level {

std::string_view variant_name(const LevelCmd& command) {
    return std::visit([](const auto& held) { return std::decay_t<decltype(held)>::kName; }, command.kind);
}

std::string debug_text(const LevelCmd& command) {
    return std::visit(
        [](const LevelCmd::DrawingRemove& c) {
            using lib_model::debug::debug_text;
            using lib_model::level::drawing::debug_text;
            return fmt::format("{}({}, {})", c.kName, debug_text(c.level), debug_text(c.drawing));
        },
        command.kind);
}

// The apply functions of the level commands are not part of this build: every variant
// fails cleanly, changing nothing.
ExecuteResult execute(const LevelCmd& command, ModelHandle, const UserSettings&) {
    return lib_utils::fail("{} cannot be executed yet", variant_name(command));
}

bool changes_measurement_units(const LevelCmd&, const lib_model::model::Model&) { return false; }

}  // namespace lib_model::commands::level
