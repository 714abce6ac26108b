#pragma once
// The visibility states of many sign messages set as one change of the model: a
// selection's hide or show (the sign inspector's `SelectionBatch` of
// `SignMsgSetVisibilityStateResolved` commands), its undo and its redo.
//
// It leaves the model as the same changes made one command at a time leave it (in the
// order a batch runs them, lib_model/commands/composite.hpp), with one write lock, one
// look-up of each message and one order snapshot of each sign involved instead of one
// per message:
// - each change finds its message by its key, or by the copy it holds after a
//   regeneration re-keyed it (lib_model/commands/sign_message.hpp); a change that does
//   not restore fails while its message is missing ("SignMsg with key {:?} not found")
//   or no longer shows as the change was built on ("Sign message visibility changed
//   before command execution"); the sign its copy names must be there ("Sign not
//   found"). Every check runs before the first change: a failure changes nothing;
// - a message that stops being shown leaves its face's manual order, as one command
//   makes it leave;
// - a change that restores (the undo and redo) puts back the orders it carries: those
//   of every sign named and of the signs beside them at their decision points, as they
//   were before the step it reverts (checked before anything changes);
// - each sign's messages are refreshed once (lib_model/commands/signmsg_refresh.hpp),
//   then `SignUpdated` is announced once per sign, in the order of the changes, and
//   `SignMessageOrderChanged` once.
// Its inverse is the same kind of command: each message back to the state it had (by
// the key it was found under), with the orders from before this step.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/sign.hpp"

namespace lib_model::commands::sign {

// One message's change: the state it is expected to show (`before`, what the sender
// saw) and the state written (`after`); `reference` is the message as the sender saw it.
struct SignMsgVisibilityChange {
    SignMsgKey key;
    SignMsgVisibilityState before;
    SignMsgVisibilityState after;
    lib_utils::Box<SignMsgType> reference;
};

class SignMsgVisibilityBatchCmd final : public Undoable {
public:
    // `changes` in the order they are made; `restore_orders`: the orders to put back
    // (an undo or redo), none for a change a view built.
    SignMsgVisibilityBatchCmd(std::vector<SignMsgVisibilityChange> changes,
                              std::optional<std::vector<SignMessageOrderSnapshot>> restore_orders)
        : changes_(std::move(changes)), restore_orders_(std::move(restore_orders)) {}

    [[nodiscard]] const std::vector<SignMsgVisibilityChange>& changes() const { return changes_; }

    [[nodiscard]] bool changes_measurement_units(const lib_model::model::Model&) const override { return false; }
    [[nodiscard]] ExecuteResult execute(ModelHandle model, const UserSettings& user_settings) const override;
    [[nodiscard]] bool is_multi_step() const override { return true; }
    // "SignMsgVisibilityBatchCmd { changes: <n>, restores_orders: <bool> }".
    [[nodiscard]] std::string debug_text() const override;

private:
    std::vector<SignMsgVisibilityChange> changes_;
    std::optional<std::vector<SignMessageOrderSnapshot>> restore_orders_;
};

// The items of a batch as one such command, the changes in the order the batch runs its
// items (the last first), when every item is a `SignMsgSetVisibilityStateResolved` that
// carries no order and no message key comes twice; none otherwise.
[[nodiscard]] std::optional<SignMsgVisibilityBatchCmd> visibility_batch_of(std::span<const CompositeItem> items);

}  // namespace lib_model::commands::sign
