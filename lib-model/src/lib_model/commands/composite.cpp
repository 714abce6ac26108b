/*
 * Runs a list of commands as one step and takes the finished ones back when a later one fails.
 * CompositeCmd::execute passes its list to the first execute_all_or_revert, which only wraps it in
 * a callback for the counting overload, where the loop and the way back are. The collected
 * inverses become another CompositeCmd, both for undo and for taking back, so reverting runs
 * through this same code.
 */
#include "lib_model/commands/composite.hpp"

#include <fmt/core.h>

#include "lib_utils/log.hpp"

namespace lib_model::commands {

namespace {
constexpr std::string_view kLogTarget = "lib_model::commands::composite";
}  // namespace

CommandDescription composite_description() { return CommandDescription::plain("history-composite-command"); }

bool CompositeCmd::changes_measurement_units(const lib_model::model::Model& model) const {
    for (const UndoableBox& command : commands_) {
        if (command->changes_measurement_units(model)) return true;
    }
    return false;
}

lib_utils::Result<std::vector<UndoableBox>> execute_all_or_revert(const std::vector<UndoableBox>& commands,
                                                                  const ModelHandle& model,
                                                                  const UserSettings& user_settings) {
    return execute_all_or_revert(
        commands.size(), [&](std::size_t i) { return commands[i]->execute(model, user_settings); }, model,
        user_settings);
}

lib_utils::Result<std::vector<UndoableBox>> execute_all_or_revert(
    std::size_t count, const std::function<ExecuteResult(std::size_t)>& execute_at, const ModelHandle& model,
    const UserSettings& user_settings) {
    std::vector<UndoableBox> inverses;
    inverses.reserve(count);
    // The test compares i before lowering it, so a count of 3 visits 2, 1, 0, and a count of 0
    // runs nothing and returns an empty list.
    for (std::size_t i = count; i-- > 0;) {
        ExecuteResult done = execute_at(i);
        if (done) {
            inverses.push_back(std::move(done->inverse));
            continue;
        }
        // Only finished commands have left an inverse, so nothing is taken back here; a command
        // that fails has to leave the model unchanged by itself.
        if (inverses.empty()) return std::unexpected(std::move(done.error()));
        // Take back what this step made, the change made last first.
        OVX_LOG(lib_utils::log::Level::Debug, kLogTarget, "Reverting {} step(s) after a failure: {}", inverses.size(),
                done.error().message);
        // With commands A, B, C where A fails, the list is [C', B']; running it from the last
        // undoes B, then C.
        const CompositeCmd revert(std::move(inverses));
        // This call can itself fail and then redoes what it had taken back. Each nested list is
        // shorter than the one before, so the recursion ends.
        if (ExecuteResult reverted = revert.execute(model, user_settings); !reverted) {
            return lib_utils::fail("{}; reverting the steps already made failed too: {}", done.error().message,
                                   reverted.error().message);
        }
        return std::unexpected(std::move(done.error()));
    }
    return inverses;
}

ExecuteResult CompositeCmd::execute(ModelHandle model, const UserSettings& user_settings) const {
    auto inverses = execute_all_or_revert(commands_, model, user_settings);
    if (!inverses) return std::unexpected(std::move(inverses.error()));
    return Executed{std::make_unique<CompositeCmd>(std::move(*inverses)), composite_description()};
}

std::string CompositeCmd::debug_text() const {
    std::string text = "CompositeCmd [";
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (i > 0) text += ", ";
        text += commands_[i]->debug_text();
    }
    return text + "]";
}

}  // namespace lib_model::commands
