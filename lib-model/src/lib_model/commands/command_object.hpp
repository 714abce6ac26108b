#pragma once
// The owned command object of a command value: `boxed(ModelCmd{...})` is an
// `UndoableBox` that executes the value through its set's `execute`, answers
// `changes_measurement_units` through its set's function of that name and tells
// whether it is made of several steps through `is_multi_step` (false when the set has
// none). See lib_model/commands/undoable.hpp for the three functions a set provides.

#include <memory>
#include <string>
#include <utility>

#include "lib_model/commands/undoable.hpp"

namespace lib_model::commands {

namespace detail {

// Free functions, so that the set's functions are found by argument-dependent lookup
// rather than hidden by the members of the same names below.
template <class C>
ExecuteResult execute_value(const C& command, ModelHandle model, const UserSettings& user_settings) {
    return execute(command, std::move(model), user_settings);
}
template <class C>
bool value_changes_measurement_units(const C& command, const lib_model::model::Model& model) {
    return changes_measurement_units(command, model);
}
template <class C>
std::string value_debug_text(const C& command) {
    return debug_text(command);
}
template <class C>
bool value_is_multi_step(const C& command) {
    if constexpr (requires { is_multi_step(command); }) {
        return is_multi_step(command);
    } else {
        return false;
    }
}

}  // namespace detail

template <class C>
class CommandObject final : public Undoable {
public:
    explicit CommandObject(C command) : command_(std::move(command)) {}

    [[nodiscard]] const C& command() const { return command_; }

    [[nodiscard]] bool changes_measurement_units(const lib_model::model::Model& model) const override {
        return detail::value_changes_measurement_units(command_, model);
    }
    [[nodiscard]] ExecuteResult execute(ModelHandle model, const UserSettings& user_settings) const override {
        return detail::execute_value(command_, std::move(model), user_settings);
    }
    [[nodiscard]] bool is_multi_step() const override { return detail::value_is_multi_step(command_); }
    [[nodiscard]] std::string debug_text() const override { return detail::value_debug_text(command_); }

private:
    C command_;
};

// The owned command object of `command`.
template <class C>
UndoableBox boxed(C command) {
    return std::make_unique<CommandObject<C>>(std::move(command));
}

}  // namespace lib_model::commands
