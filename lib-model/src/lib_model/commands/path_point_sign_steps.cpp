/*
 * Copies a sign and its face messages out of the model into one value, and writes such a value
 * back. Capture looks up the sign, walks its faces and their messages and sorts what it collected,
 * without changing the model. Restore does its inserts and settles the automatic messages under
 * the write lock, and announces the sign after that lock has ended.
 */
#include "lib_model/commands/path_point_sign_steps.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::sign {

using messenger::Msg;

std::string debug_text(const SignRemoveData& data) {
    using lib_model::debug::debug_text;
    std::string messages;
    for (const auto& [key, message] : data.messages) {
        if (!messages.empty()) messages += ", ";
        messages += fmt::format("({}, {})", debug_text(key), sign_msg::debug_text(message));
    }
    return fmt::format("SignRemoveData {{ sign_key: {}, sign: {}, messages: [{}] }}", debug_text(data.sign_key),
                       lib_model::sign::debug_text(data.sign), messages);
}

lib_utils::Result<SignRemoveData> capture_sign_remove_data_from_model(const lib_model::model::Model& model,
                                                                      const SignKey& key) {
    const Sign* sign = model.signs.get(key);
    if (sign == nullptr) return lib_utils::fail("Sign not found");
    SignRemoveData data{key, *sign, {}};
    for (const SignFaceRef& face : model.sign_messages.faces_of_sign(key)) {
        for (const auto& entry : model.sign_messages.entries_for_face(face)) {
            data.messages.emplace_back(entry.key, *entry.message);
        }
    }
    // Sorting by key makes the result independent of the order in which faces and entries were
    // visited; SignRemoveData compares its message vector element by element, so order counts.
    std::ranges::sort(data.messages, sign_msg::SignMsgKeyOrder{}, &std::pair<SignMsgKey, SignMsgType>::first);
    return data;
}

lib_utils::Result<SignRemoveData> capture_sign_remove_data(const ModelHandle& model, const SignKey& key) {
    // The read guard is a temporary that lives until the whole return expression is done, so the
    // lock covers the full capture.
    return capture_sign_remove_data_from_model(*model.read(), key);
}

lib_utils::Status restore_sign_with_msgs(const ModelHandle& model, const SignKey& key, const Sign& sign,
                                         const std::vector<std::pair<SignMsgKey, SignMsgType>>& messages) {
    {
        const auto project = model.write();
        (void)project->signs.insert(key, sign);
        // The messages go in before the generation below, which therefore runs on a model that
        // already holds them.
        for (const auto& [message_key, message] : messages) (void)project->sign_messages.insert(message_key, message);
        if (project->debouncer.is_signmsg_batch_active()) {
            project->sign_msgs_state_dirty = true;
            project->debouncer.mark_signmsg_batch_refresh_needed();
        } else if (lib_utils::Status generated = project->signmsg_generate_for_new_sign(key); !generated) {
            return generated;
        }
    }
    model.read()->messenger.announce(Msg{Msg::SignCreated{key}});
    return {};
}

}  // namespace lib_model::commands::sign
