/*
 * Runs commands and keeps two stacks, each with its newest entry at the back. A successful
 * execution yields the opposite command; perform stores it for undo, and step carries it to the
 * other stack, so undo and redo are one routine with the stacks swapped. Descriptions travel with
 * the entries and feed the menu labels and notices.
 */
#include "lib_model/commands/undo_manager.hpp"


#include "lib_i18n/args.hpp"
#include "lib_i18n/context.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_model::commands {

namespace {

constexpr std::string_view kLogTarget = "lib_model::commands::undo_manager";

std::string history_label(const lib_i18n::UiContext& context, lib_i18n::MessageId key,
                          lib_i18n::MessageId described_key, const std::vector<UndoEntry>& stack) {
    // Must come first, since back() is undefined on an empty vector.
    if (stack.empty()) return context.text(key);
    return context.text(described_key, lib_i18n::FluentArgs{{"description", stack.back().description.label_for(context)}});
}

}  // namespace

lib_utils::Status UndoManager::perform(UndoableBox command, ModelHandle model, const UserSettings& user_settings) {
    ExecuteResult done = command->execute(std::move(model), user_settings);
    if (!done) return std::unexpected(std::move(done.error()));
    // Reached after success, so a failed command leaves both stacks untouched. The redo entries
    // were built for the state before this change and may no longer fit the model.
    undo_stack_.push_back(UndoEntry{std::move(done->description), std::move(done->inverse)});
    redo_stack_.clear();
    return {};
}

void UndoManager::push_executed(UndoableBox command, CommandDescription description) {
    undo_stack_.push_back(UndoEntry{std::move(description), std::move(command)});
    redo_stack_.clear();
}

lib_utils::Status UndoManager::step(std::vector<UndoEntry>& from, std::vector<UndoEntry>& to, ModelHandle model,
                                    const UserSettings& user_settings, lib_i18n::MessageId done_notice) {
    if (from.empty()) return {};
    // Runs while the entry still sits in its stack, so a failure needs no putting back. The handle
    // is copied, and the copy refers to the same model.
    ExecuteResult done = from.back().command->execute(model, user_settings);
    if (!done) {
        // The entry stays where it was: its command changed nothing and can be tried again.
        lib_log::Notice("notice-operation-failed")
            .with_diagnostic(done.error().message)
            .emit(lib_utils::log::Level::Error);
        return std::unexpected(std::move(done.error()));
    }
    // Built before pop_back destroys the old entry together with the command just run. With three
    // undo entries and no redo entries, one undo leaves two and one.
    UndoEntry entry{std::move(from.back().description), std::move(done->inverse)};
    from.pop_back();
    // Comes before the push, which moves the description away.
    entry.description.notice(done_notice).emit(lib_utils::log::Level::Info);
    to.push_back(std::move(entry));
    return {};
}

lib_utils::Status UndoManager::undo(ModelHandle model, const UserSettings& user_settings) {
    OVX_LOG(lib_utils::log::Level::Trace, kLogTarget, "UndoManager::undo called. Stack size: {}", undo_stack_.size());
    return step(undo_stack_, redo_stack_, std::move(model), user_settings, "notice-change-reverted");
}

lib_utils::Status UndoManager::redo(ModelHandle model, const UserSettings& user_settings) {
    OVX_LOG(lib_utils::log::Level::Trace, kLogTarget, "UndoManager::redo called. Stack size: {}", redo_stack_.size());
    return step(redo_stack_, undo_stack_, std::move(model), user_settings, "notice-change-reapplied");
}

void UndoManager::clear() {
    undo_stack_.clear();
    redo_stack_.clear();
}

std::string UndoManager::undo_label_for(const lib_i18n::UiContext& context) const {
    return history_label(context, "history-undo", "history-undo-description", undo_stack_);
}

std::string UndoManager::redo_label_for(const lib_i18n::UiContext& context) const {
    return history_label(context, "history-redo", "history-redo-description", redo_stack_);
}

bool UndoManager::undo_changes_measurement_units(const lib_model::model::Model& model) const {
    // Asks the command that would run next; the empty test guards back().
    return !undo_stack_.empty() && undo_stack_.back().command->changes_measurement_units(model);
}

bool UndoManager::redo_changes_measurement_units(const lib_model::model::Model& model) const {
    return !redo_stack_.empty() && redo_stack_.back().command->changes_measurement_units(model);
}

}  // namespace lib_model::commands
