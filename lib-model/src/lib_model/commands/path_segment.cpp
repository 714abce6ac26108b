#include "lib_model/commands/path_segment.hpp"

#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::path_segment {

std::string_view variant_name(const PathSegmentCmd& command) {
    return std::visit([](const auto& held) { return std::decay_t<decltype(held)>::kName; }, command.kind);
}

std::string debug_text(const PathSegmentCmd& command) {
    using lib_model::debug::debug_text;
    using C = PathSegmentCmd;
    return std::visit(lib_utils::overloaded{
                          [](const C::PathSegmentCreate& c) {
                              return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.first),
                                                 debug_text(c.second), debug_text(c.segment));
                          },
                          [](const C::PathSegmentSetWeight& c) {
                              return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.segment),
                                                 debug_text(c.before), debug_text(c.after));
                          },
                      },
                      command.kind);
}

// The apply functions of the path segment commands are not part of this build: every
// variant fails cleanly, changing nothing.
ExecuteResult execute(const PathSegmentCmd& command, ModelHandle, const UserSettings&) {
    return lib_utils::fail("{} cannot be executed yet", variant_name(command));
}

lib_utils::Result<ExecutedValue<PathSegmentCmd>> PathSegmentCmd::execute_in_live_batch(const PathSegmentCmd& command,
                                                                                        ModelHandle,
                                                                                        const UserSettings&) {
    return lib_utils::fail("{} cannot be executed yet", variant_name(command));
}

bool changes_measurement_units(const PathSegmentCmd&, const lib_model::model::Model&) { return false; }

}  // namespace lib_model::commands::path_segment
