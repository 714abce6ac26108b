/*
 * Counts nested sign-message batches and, when the outermost one closes, pays for the work
 * recorded meanwhile. Closing takes a copy of the owed flags and clears them under the locks, then
 * works from the copy with the locks released. The owed announcements are made either by the
 * regeneration job or here, not by both. SignMsgBatchCmd puts a whole command, and later its
 * inverse, inside such a batch.
 */
#include "lib_model/commands/signmsg_batch.hpp"

#include <fmt/core.h>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/dictionary_refresh.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands {

using messenger::Msg;

void open_signmsg_batch(const ModelHandle& model) {
    // The model's read lock is enough to change the depth, because the batch state has its own
    // write lock.
    const auto project = model.read();
    project->signmsg_batch.write()->depth += 1;
}

lib_utils::Status finish_signmsg_batch(const ModelHandle& model, const UserSettings& user_settings) {
    // The outermost close first makes the batch owe what its dictionary edits reach.
    owe_dictionary_edit_refreshes(model, user_settings);
    lib_model::model::SignMsgBatchState owed;
    {
        const auto project = model.read();
        const auto batch = project->signmsg_batch.write();
        if (batch->depth == 0) return {};
        batch->depth -= 1;
        // An inner close leaves the flags set for the outermost one.
        if (batch->depth != 0) return {};
        // Must precede the clearing below, which would otherwise erase what is owed.
        owed = *batch;
        batch->refresh_needed = false;
        batch->dictionary_changed = false;
        batch->text_source_updated = false;
    }
    // A whole refresh takes precedence; refreshes owed by single signs are handed over only when
    // no whole one is owed.
    if (owed.refresh_needed) {
        // The whole refresh covers the signs owed theirs.
        {
            const auto project = model.read();
            const auto state = project->debouncer->signmsg_regen.write();
            state->owed_by_batch.reset();
            state->owed_with_signs_at_point.clear();
        }
        // With automatic updating on the job regenerates and then makes the owed
        // announcements; with it off the messages are marked outdated.
        if (hand_whole_refresh_to_job(model, user_settings, owed.dictionary_changed, owed.text_source_updated)) {
            // Returning here keeps the announcements below from being made a second time.
            return {};
        }
        if (lib_utils::Status outdated = refresh_signmsgs_for_pathnet_change(model, user_settings); !outdated) {
            return outdated;
        }
    } else if (hand_owed_sign_refreshes(model, user_settings, owed.dictionary_changed, owed.dictionary_changed,
                                        owed.text_source_updated)) {
        // The job announces after the regeneration of the signs the dictionary edits reach.
        return {};
    }
    // Reached only when no job took over the announcements, for example when a batch owed nothing
    // but a text source update and the hand-over was declined.
    if (owed.dictionary_changed) model.read()->messenger.announce(Msg{Msg::DestinationDictionaryChanged{}});
    if (owed.text_source_updated) model.read()->messenger.announce(Msg{Msg::SignMsgTextSourceUpdated{}});
    return {};
}

bool SignMsgBatchCmd::changes_measurement_units(const lib_model::model::Model& model) const {
    return command_->changes_measurement_units(model);
}

ExecuteResult SignMsgBatchCmd::execute(ModelHandle model, const UserSettings& user_settings) const {
    // The lambda refers to this command and the arguments, which works because the body runs
    // before the call returns.
    ExecuteResult done = run_in_signmsg_batch(model, user_settings,
                                              [&] { return command_->execute(model, user_settings); });
    if (!done) return done;
    // Wrapping the inverse again makes each undo and redo open a batch of its own under the same
    // label.
    return Executed{std::make_unique<SignMsgBatchCmd>(description_, std::move(done->inverse)), description_};
}

std::string SignMsgBatchCmd::debug_text() const {
    return fmt::format("SignMsgBatchCmd {{ description: {}, command: {} }}", commands::debug_text(description_),
                       command_->debug_text());
}

}  // namespace lib_model::commands
