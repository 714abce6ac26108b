// The sign inspector's actions on a selection of message rows, which may span many
// signs: each builds one sign command per message (or per sign) and gathers them in a
// `SelectionBatch`, so the whole action is one undo step and the messages are brought up
// to date once. The builders only read the model; a builder that fails returns no batch.

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::model {

namespace {

using lib_model::commands::sign::SignCmd;
using lib_model::sign_msg::SignMsgType;

// A message of the selection, visited in ascending key order.
struct Selected {
    SignMsgKey key;
    const SignMsgType* message = nullptr;
};

// The keys in ascending order, each once, with their messages; the first key without a
// message fails.
lib_utils::Result<std::vector<Selected>> selected_messages(const lib_model::model::Model& model,
                                                            const std::vector<SignMsgKey>& keys) {
    std::vector<SignMsgKey> sorted = keys;
    std::ranges::sort(sorted);
    sorted.erase(std::ranges::unique(sorted).begin(), sorted.end());
    std::vector<Selected> selected;
    selected.reserve(sorted.size());
    for (const SignMsgKey& key : sorted) {
        const SignMsgType* message = model.sign_messages.find(key);
        if (message == nullptr) {
            return lib_utils::fail("SignMsg with key {} not found", lib_model::debug_text(key));
        }
        selected.push_back({key, message});
    }
    return selected;
}

ModelCmd selection_batch(lib_i18n::MessageId description, std::vector<CompositeItem> items) {
    return ModelCmd{ModelCmd::SelectionBatch{CommandDescription::plain(description),
                                             lib_utils::Box<std::vector<CompositeItem>>(std::move(items))}};
}

}  // namespace

lib_utils::Result<ModelCmd> ModelCmd::set_sign_messages_visibility(const lib_model::model::Model& model,
                                                                   const std::vector<SignMsgKey>& keys,
                                                                   bool visible) {
    auto selected = selected_messages(model, keys);
    if (!selected) return std::unexpected(std::move(selected.error()));
    std::vector<CompositeItem> items;
    for (const Selected& s : *selected) {
        if (s.message->marked() == visible) continue;
        auto command = SignCmd::set_sign_message_visibility(model, s.key, visible);
        if (!command) return std::unexpected(std::move(command.error()));
        items.push_back(CompositeItem{std::move(*command)});
    }
    if (items.empty()) return lib_utils::fail("Selected messages already have the requested visibility");
    return selection_batch(visible ? lib_i18n::MessageId("history-set-selected-messages-visible")
                                   : lib_i18n::MessageId("history-set-selected-messages-hidden"),
                           std::move(items));
}

lib_utils::Result<ModelCmd> ModelCmd::reset_sign_messages_manual_order(const lib_model::model::Model& model,
                                                                       const std::vector<SignMsgKey>& keys) {
    auto selected = selected_messages(model, keys);
    if (!selected) return std::unexpected(std::move(selected.error()));
    // Signs in key order; within a sign, the messages in key order.
    std::map<SignKey, std::vector<std::pair<SignFaceRef, message_sorting::MessageOrderIdentity>>> by_sign;
    for (const Selected& s : *selected) {
        auto identity = s.message->message_order_identity(s.key);
        if (!identity) continue;
        const SignFaceRef& face = s.message->sfk();
        by_sign[face.sign].emplace_back(face, std::move(*identity));
    }
    std::vector<CompositeItem> items;
    for (const auto& [sign, entries] : by_sign) {
        auto command = SignCmd::reset_sign_message_order_identities(model, sign, entries);
        if (!command) return std::unexpected(std::move(command.error()));
        if (*command) items.push_back(CompositeItem{std::move(**command)});
    }
    if (items.empty()) return lib_utils::fail("Selected messages have no manual ordering intent");
    return selection_batch("history-reset-selected-message-order", std::move(items));
}

lib_utils::Result<ModelCmd> ModelCmd::reset_sign_message_visibility_overrides(const lib_model::model::Model& model,
                                                                              const std::vector<SignMsgKey>& keys) {
    auto selected = selected_messages(model, keys);
    if (!selected) return std::unexpected(std::move(selected.error()));
    std::vector<CompositeItem> items;
    for (const Selected& s : *selected) {
        // A manual message has no automatic state and so no override.
        const auto automatic = s.message->automatic_visibility_state();
        if (!automatic) continue;
        const auto state = s.message->visibility_state();
        if (!state.manual_override && !state.linked_override_active && state.marked == automatic->marked) continue;
        auto command = SignCmd::reset_sign_message_visibility_override(model, s.key);
        if (!command) return std::unexpected(std::move(command.error()));
        items.push_back(CompositeItem{std::move(*command)});
    }
    if (items.empty()) return lib_utils::fail("Selected messages have no visibility override");
    return selection_batch("history-reset-message-visibility-overrides", std::move(items));
}

}  // namespace lib_model::commands::model
