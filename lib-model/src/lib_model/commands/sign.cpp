#include "lib_model/commands/sign.hpp"

#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::sign {

std::string_view variant_name(const SignCmd& command) {
    return std::visit([](const auto& held) { return std::decay_t<decltype(held)>::kName; }, command.kind);
}

std::string debug_text(const SignCmd& command) {
    using lib_model::debug::debug_text;
    using C = SignCmd;
    return std::visit(lib_utils::overloaded{
                          [](const C::SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced& c) {
                              return fmt::format("{}({})", c.kName, debug_text(c.sign));
                          },
                          [](const C::SignMsgGenerateForSign& c) {
                              return fmt::format("{}({})", c.kName, debug_text(c.sign));
                          },
                          [](const auto& c) { return std::string(c.kName); },
                      },
                      command.kind);
}

// The apply functions of the sign commands are not part of this build: every variant
// fails cleanly, changing nothing.
ExecuteResult execute(const SignCmd& command, ModelHandle, const UserSettings&) {
    return lib_utils::fail("{} cannot be executed yet", variant_name(command));
}

bool changes_measurement_units(const SignCmd&, const lib_model::model::Model&) { return false; }

}  // namespace lib_model::commands::sign
