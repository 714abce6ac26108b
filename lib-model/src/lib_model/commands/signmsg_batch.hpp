#pragma once
// Sign-message batches: a series of edits that asks for sign-message regeneration many
// times pays for it once. While a batch is open (the depth in the debouncer's batch
// state is above 0), edits only record what they owe: a refresh of the messages, a
// `DestinationDictionaryChanged` or a `SignMsgTextSourceUpdated` announcement. Batches
// nest; the outermost close pays what is owed.
//
//     open_signmsg_batch(model);                      // depth + 1
//     ... edits ...
//     auto closed = finish_signmsg_batch(model, user); // depth - 1; at 0 the owed work runs
//
// Every opening is paired with exactly one close. `run_in_signmsg_batch` brackets a body
// of work and `SignMsgBatchCmd` a whole command (its undo and redo run inside a batch
// too); both close the batch also when the work failed, and the first error wins.
//
// Locks: the model read lock is taken, then the batch state's own lock, for the few reads
// and writes of the depth and the flags; both are released before the owed refresh runs
// and before anything is announced. Main thread only.

#include <string>
#include <utility>

#include "lib_model/commands/undoable.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::commands {

// Opens one batch level.
void open_signmsg_batch(const ModelHandle& model);

// Closes one batch level (nothing at depth 0). The outermost close first makes the batch
// owe the refresh its dictionary edits reach (`owe_dictionary_edit_refreshes`,
// lib_model/commands/dictionary_refresh.hpp). When the depth reaches 0 the three flags
// and the owed sign refreshes are taken and cleared, then: a refresh owed asks for the
// refresh after a change of the path network (with automatic updating on, the whole
// regeneration runs on the regeneration job, started at once, which then makes the owed
// announcements below; with it off the messages are marked outdated); without one, owed
// sign refreshes are handed to the regeneration job (started at once and announcing
// after its regeneration when the batch changed the dictionary, else debounced)
// (lib_model/commands/signmsg_refresh.hpp); the owed `DestinationDictionaryChanged` and
// `SignMsgTextSourceUpdated` are announced on the model's messenger, in this order.
[[nodiscard]] lib_utils::Status finish_signmsg_batch(const ModelHandle& model, const UserSettings& user_settings);

// Opens a batch, runs `body`, closes the batch (also when the body failed). The body's
// error wins over the closing one.
template <class Body>
auto run_in_signmsg_batch(const ModelHandle& model, const UserSettings& user_settings, Body&& body)
    -> decltype(body()) {
    open_signmsg_batch(model);
    auto result = std::forward<Body>(body)();
    lib_utils::Status closed = finish_signmsg_batch(model, user_settings);
    if (result && !closed) return std::unexpected(std::move(closed.error()));
    return result;
}

// A command run inside a sign-message batch. Its inverse wraps the wrapped command's
// inverse the same way, with the same description, so undo and redo run inside a batch
// and keep the batch's label; the wrapped command's own description is dropped. When the
// command succeeded but the close failed, the close's error is returned (the change
// stays; its inverse is dropped).
class SignMsgBatchCmd final : public Undoable {
public:
    SignMsgBatchCmd(CommandDescription description, UndoableBox command)
        : description_(std::move(description)), command_(std::move(command)) {}

    [[nodiscard]] const CommandDescription& description() const { return description_; }
    [[nodiscard]] const Undoable& command() const { return *command_; }

    // The wrapped command's answer.
    [[nodiscard]] bool changes_measurement_units(const lib_model::model::Model& model) const override;
    [[nodiscard]] ExecuteResult execute(ModelHandle model, const UserSettings& user_settings) const override;
    [[nodiscard]] bool is_multi_step() const override { return command_->is_multi_step(); }
    // "SignMsgBatchCmd { description: …, command: … }".
    [[nodiscard]] std::string debug_text() const override;

private:
    CommandDescription description_;
    UndoableBox command_;
};

}  // namespace lib_model::commands
