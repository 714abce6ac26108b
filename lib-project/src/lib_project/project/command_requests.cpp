// Command requests: single commands as undo steps, model command batches, and undo and
// redo through the project.

#include <utility>

#include "lib_log/notice.hpp"
#include "lib_log/result_extensions.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_project/project/project.hpp"

namespace lib_project::project {

namespace {

// A failure the user must see: a step made of several commands was taken back.
void show_failure(const lib_utils::Error& error) {
    lib_log::Notice("notice-operation-failed").with_diagnostic(error.message).emit(lib_utils::log::Level::Error);
}

}  // namespace

void Project::perform(UndoableBox command) {
    // Asked before the command is moved into the undo manager; afterwards `command` is empty.
    const bool multi_step = command->is_multi_step();
    lib_utils::Status done = undo_manager_.perform(std::move(command), model_, user_settings());
    // Shown before the logging below, which moves `done` away.
    if (!done && multi_step) show_failure(done.error());
    (void)lib_log::ok_or_log_error(std::move(done));
}

void Project::check_duplicates_once() {
    if (!check_duplicate_sign_ids_) return;
    // Cleared before the check, so one setting of the flag gives one check however many commands
    // follow.
    check_duplicate_sign_ids_ = false;
    warn_on_duplicate_sign_ids();
}

void Project::handle_sign_command(SignCmd command) { perform(lib_model::commands::boxed(std::move(command))); }

void Project::handle_level_command(LevelCmd command) { perform(lib_model::commands::boxed(std::move(command))); }

void Project::handle_pathpoint_command(PathPointCmd command) {
    perform(lib_model::commands::boxed(std::move(command)));
}

void Project::handle_pathsegment_command(PathSegmentCmd command) {
    perform(lib_model::commands::boxed(std::move(command)));
}

void Project::handle_model_command(ModelCmd command) {
    perform(lib_model::commands::boxed(std::move(command)));
    // Runs whether or not the command succeeded, as perform only logs a failure.
    check_duplicates_once();
}

void Project::handle_composite_command(MultiCmd command) {
    perform(lib_model::commands::boxed(std::move(command)));
    check_duplicates_once();
}

void Project::begin_model_command_batch(CommandDescription description, std::uint64_t sender) {
    // Becomes an undo step of its own; overwriting the open batch would lose the inverses it has
    // collected.
    if (active_model_batch_) finish_model_command_batch();
    ModelCmd::begin_live_batch(model_);
    active_model_batch_ = ActiveModelBatch{std::move(description), {}, sender};
}

void Project::handle_model_command_in_batch(ModelCmd command) {
    const lib_model::commands::UserSettings user = user_settings();
    // With no batch open, the command becomes an ordinary undo step.
    if (!active_model_batch_) {
        handle_model_command(std::move(command));
        return;
    }
    // Changes the model at once, without the undo manager. A failure is logged and adds nothing,
    // while the batch stays open with its earlier commands.
    auto done = ModelCmd::execute_in_live_batch(command, model_, user);
    if (!done) {
        (void)lib_log::ok_or_log_error(std::move(done));
        return;
    }
    // Inverses are kept in the order of execution: after A and then B, the list holds A's inverse
    // followed by B's.
    active_model_batch_->commands.push_back(CompositeItem{std::move(done->inverse)});
}

void Project::handle_pathsegment_command_in_batch(PathSegmentCmd command) {
    const lib_model::commands::UserSettings user = user_settings();
    if (!active_model_batch_) {
        handle_pathsegment_command(std::move(command));
        return;
    }
    auto done = PathSegmentCmd::execute_in_live_batch(command, model_, user);
    if (!done) {
        (void)lib_log::ok_or_log_error(std::move(done));
        return;
    }
    // Goes into the same list as the model commands, so a mixed batch is still one undo step.
    active_model_batch_->commands.push_back(CompositeItem{std::move(done->inverse)});
}

void Project::finish_model_command_batch() {
    if (!active_model_batch_) return;
    ActiveModelBatch batch = std::move(*active_model_batch_);
    // Moving the value out leaves the optional engaged; without the reset the next call would
    // finish this batch again.
    active_model_batch_.reset();
    (void)lib_log::ok_or_log_error(ModelCmd::finish_live_batch(model_, user_settings()));
    // A batch whose commands all failed, or that had none, leaves no undo step, though the model's
    // live batch has been ended above.
    if (batch.commands.empty()) return;
    // The description is copied here because the next line moves it into the undo entry.
    ModelCmd step{ModelCmd::SelectionBatch{batch.description, lib_utils::Box(std::move(batch.commands))}};
    // The commands have already run, so the step is pushed as executed rather than performed a
    // second time.
    undo_manager_.push_executed(lib_model::commands::boxed(std::move(step)), std::move(batch.description));
}

void Project::close_batch_of(std::uint64_t sender) {
    // A batch begun by sender 7 stays open when sender 3 calls this.
    if (active_model_batch_ && active_model_batch_->sender == sender) finish_model_command_batch();
}

lib_utils::Status Project::undo() {
    // An open batch becomes a step first, so the undo meets its changes as a finished step.
    finish_model_command_batch();
    lib_utils::Status done = undo_manager_.undo(model_, user_settings());
    // Logs a copy, because the caller receives the status as well.
    if (!done) (void)lib_log::ok_or_log_error(lib_utils::Status(done));
    return done;
}

lib_utils::Status Project::redo() {
    // Ends any live batch on the model before the redo touches it.
    finish_model_command_batch();
    lib_utils::Status done = undo_manager_.redo(model_, user_settings());
    if (!done) (void)lib_log::ok_or_log_error(lib_utils::Status(done));
    return done;
}

}  // namespace lib_project::project
