#pragma once
// Composite commands: a list of owned command objects of any kinds as one step, with
// one inverse and one undo entry (a paste, a deletion of a mixed selection, the items
// of a multi command).
//
// The commands run from the LAST to the first: a step that must run before another is
// listed after it. The inverse is a `CompositeCmd` of the inverses in execution order
// (the inverse of the last command first), so executing it, again from its last to its
// first, reverts the change made last first. The description is always
// "history-composite-command"; the descriptions of the single commands are dropped.
//
// A step that fails part-way takes back what it had done: the inverses collected so far
// run in reverse order of their making (as the inverse composite would run them), so the
// model is as before the step, and the failing command's error is returned unchanged.
// Should taking back fail too, the model stays as the failing step left it and the error
// says so ("...; reverting the steps already made failed too: ...").

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "lib_model/commands/undoable.hpp"

namespace lib_model::commands {

// "history-composite-command" with nothing else.
CommandDescription composite_description();

class CompositeCmd final : public Undoable {
public:
    CompositeCmd() = default;
    explicit CompositeCmd(std::vector<UndoableBox> commands) : commands_(std::move(commands)) {}

    [[nodiscard]] const std::vector<UndoableBox>& commands() const { return commands_; }

    // True at the first command, from the first to the last, that answers true.
    [[nodiscard]] bool changes_measurement_units(const lib_model::model::Model& model) const override;
    [[nodiscard]] ExecuteResult execute(ModelHandle model, const UserSettings& user_settings) const override;
    [[nodiscard]] bool is_multi_step() const override { return true; }
    // "CompositeCmd [<command>, ...]".
    [[nodiscard]] std::string debug_text() const override;

private:
    std::vector<UndoableBox> commands_;
};

// Runs `commands` from the last to the first as one step (see the banner) and returns
// the inverses in execution order; what `CompositeCmd::execute` and the batch commands
// build on.
[[nodiscard]] lib_utils::Result<std::vector<UndoableBox>> execute_all_or_revert(const std::vector<UndoableBox>& commands,
                                                                                 const ModelHandle& model,
                                                                                 const UserSettings& user_settings);
// The same over `count` commands that are not command objects: `execute_at(i)` runs the
// i-th (for the items of a multi command, run where they stand).
[[nodiscard]] lib_utils::Result<std::vector<UndoableBox>> execute_all_or_revert(
    std::size_t count, const std::function<ExecuteResult(std::size_t)>& execute_at, const ModelHandle& model,
    const UserSettings& user_settings);

}  // namespace lib_model::commands
