/*
 * Wraps an item list and its label into a batch command and gives read access to the list again.
 * The items are moved in with their order unchanged, so the order chosen by the builder is the one
 * stored.
 */
#include "lib_model/commands/dictionary_edits/dictionary_batch.hpp"

#include <utility>

#include "lib_model/commands/description.hpp"
#include "lib_utils/box.hpp"

namespace lib_model::commands::dictionary_edits {

using lib_model::commands::CommandDescription;

ModelCmd dictionary_batch(lib_i18n::MessageId label, std::vector<CompositeItem> items) {
    return ModelCmd{ModelCmd::DestinationDictionaryBatch{CommandDescription::plain(label),
                                                         lib_utils::Box<std::vector<CompositeItem>>(std::move(items))}};
}

std::optional<ModelCmd> dictionary_batch_unless_empty(lib_i18n::MessageId label, std::vector<CompositeItem> items) {
    if (items.empty()) return std::nullopt;
    return dictionary_batch(label, std::move(items));
}

const std::vector<CompositeItem>* dictionary_batch_items(const ModelCmd& command) {
    const auto* batch = command.get_if<ModelCmd::DestinationDictionaryBatch>();
    // Points into the box held by `command`, so the result must not be used after that command is
    // destroyed or given other contents.
    return batch == nullptr ? nullptr : &*batch->commands;
}

}  // namespace lib_model::commands::dictionary_edits
