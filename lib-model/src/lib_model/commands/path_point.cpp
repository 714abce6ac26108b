#include "lib_model/commands/path_point.hpp"

#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::path_point {

std::string_view variant_name(const PathPointCmd& command) {
    return std::visit([](const auto& held) { return std::decay_t<decltype(held)>::kName; }, command.kind);
}

namespace {

std::string field_text(lib_geometry::LabelPosition position) {
    return std::string(lib_geometry::label_position_name(position));
}
template <class T>
std::string field_text(const T& value) {
    using lib_model::debug::debug_text;
    return debug_text(value);
}

}  // namespace

std::string debug_text(const PathPointCmd& command) {
    // Every variant holds the point, the previous and the new value.
    return std::visit(
        [](const auto& c) {
            return fmt::format("{}({}, {}, {})", c.kName, field_text(c.point), field_text(c.before),
                               field_text(c.after));
        },
        command.kind);
}

// The apply functions of the path point commands are not part of this build: every
// variant fails cleanly, changing nothing.
ExecuteResult execute(const PathPointCmd& command, ModelHandle, const UserSettings&) {
    return lib_utils::fail("{} cannot be executed yet", variant_name(command));
}

bool changes_measurement_units(const PathPointCmd&, const lib_model::model::Model&) { return false; }

}  // namespace lib_model::commands::path_point
