/*
 * Marks a dictionary change on an open sign-message batch, or announces it when none is open.
 */
#include "lib_model/commands/dictionary_notice.hpp"

#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands {

void notify_destination_dictionary_changed(const ModelHandle& model) {
    const auto project = model.read();
    {
        // The inner scope releases the batch's lock before the announcement.
        const auto batch = project->signmsg_batch.write();
        if (batch->depth != 0) {
            batch->dictionary_changed = true;
            return;
        }
    }
    project->messenger.announce(messenger::Msg{messenger::Msg::DestinationDictionaryChanged{}});
}

}  // namespace lib_model::commands
