#pragma once
// The undo and redo histories of one open project.
//
//     UndoManager history;
//     auto done = history.perform(boxed(ModelCmd{...}), model, user);  // executes and records
//     auto back = history.undo(model, user);                           // "Change reverted: …"
//     auto again = history.redo(model, user);                          // "Change reapplied: …"
//
// Each entry pairs the description of a change, as it was first made, with the command
// that reverses it (on the undo history) or makes it again (on the redo history). Undo
// moves the newest entry to the redo history, redo moves it back; each move replaces the
// entry's command by the one its execution returned and keeps the description, so the
// Edit menu names the step the same way through any number of cycles. `perform` and
// `push_executed` add one entry each and empty the redo history. Neither history has a
// size limit and entries are never merged.
//
// Failures: a failing `perform` records nothing and leaves the redo history as it was; a
// failing undo or redo leaves its entry where it was (its command changed nothing, so it
// can be tried again) and raises "notice-operation-failed" with the command's error as
// the diagnostic (error level); undo or redo on an empty history succeeds doing nothing.
//
// Main thread only; no lock of its own. The model lock is taken only for the two short
// reads around an undo or redo, never across a command.

#include <cstdint>
#include <vector>

#include "lib_i18n/message_id.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_utils/error.hpp"

namespace lib_i18n {
class UiContext;
}  // namespace lib_i18n

namespace lib_model::commands {

struct UndoEntry {
    CommandDescription description;  // of the change as it was first made
    UndoableBox command;             // reverses it (undo history) or makes it again (redo history)
};

class UndoManager {
public:
    UndoManager() = default;
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;
    UndoManager(UndoManager&&) = default;
    UndoManager& operator=(UndoManager&&) = default;

    // Executes `command` and records its inverse and description; the command's error
    // unchanged on failure.
    [[nodiscard]] lib_utils::Status perform(UndoableBox command, ModelHandle model, const UserSettings& user_settings);
    // Records a change made elsewhere: `command` reverses it, `description` names it.
    void push_executed(UndoableBox command, CommandDescription description);
    // Take back the newest change, or make the newest taken-back change again; each logs
    // its call with the history's size at trace level and raises "notice-change-reverted"
    // or "notice-change-reapplied" naming the change (information level) on success.
    [[nodiscard]] lib_utils::Status undo(ModelHandle model, const UserSettings& user_settings);
    [[nodiscard]] lib_utils::Status redo(ModelHandle model, const UserSettings& user_settings);
    // Empties the undo history, then the redo history.
    void clear();

    // The Edit menu's texts: "history-undo"/"history-redo" alone, or
    // "history-undo-description"/"history-redo-description" with the newest entry's label
    // as "description".
    [[nodiscard]] std::string undo_label_for(const lib_i18n::UiContext& context) const;
    [[nodiscard]] std::string redo_label_for(const lib_i18n::UiContext& context) const;
    // Whether the next undo (redo) would change the project's measurement units; the
    // caller holds the model read lock. False for an empty history.
    [[nodiscard]] bool undo_changes_measurement_units(const lib_model::model::Model& model) const;
    [[nodiscard]] bool redo_changes_measurement_units(const lib_model::model::Model& model) const;

    // Oldest first, newest last.
    [[nodiscard]] const std::vector<UndoEntry>& undo_stack() const { return undo_stack_; }
    [[nodiscard]] const std::vector<UndoEntry>& redo_stack() const { return redo_stack_; }

private:
    // Executes the newest entry of `from`; on success moves it, with its own description
    // and the command the execution returned, to `to` and raises `done_notice`.
    [[nodiscard]] lib_utils::Status step(std::vector<UndoEntry>& from, std::vector<UndoEntry>& to, ModelHandle model,
                                         const UserSettings& user_settings, lib_i18n::MessageId done_notice);

    std::vector<UndoEntry> undo_stack_;
    std::vector<UndoEntry> redo_stack_;
};

}  // namespace lib_model::commands
