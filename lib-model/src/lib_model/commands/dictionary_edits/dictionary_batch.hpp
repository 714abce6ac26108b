#pragma once
// What every command builder of the dictionary editor returns: one dictionary batch
// (`ModelCmd::DestinationDictionaryBatch`) labelled with a "history-…" id and nothing
// else, whose items run from the LAST to the first. A builder therefore lists an item
// after the items that depend on it (a Create goes last, its memberships before it).
//
// Builders read nothing behind the caller's back and never fail: with nothing to do they
// return no command and the caller sends nothing.

#include <optional>
#include <vector>

#include "lib_i18n/message_id.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"

namespace lib_model::commands::dictionary_edits {

using lib_model::commands::CompositeItem;
using lib_model::commands::model::ModelCmd;

// The batch of `items` under `label` (an empty list still makes a batch).
[[nodiscard]] ModelCmd dictionary_batch(lib_i18n::MessageId label, std::vector<CompositeItem> items);
// The batch, or none when `items` is empty.
[[nodiscard]] std::optional<ModelCmd> dictionary_batch_unless_empty(lib_i18n::MessageId label,
                                                                    std::vector<CompositeItem> items);

// The items of a dictionary batch in list order; nullptr for any other command.
[[nodiscard]] const std::vector<CompositeItem>* dictionary_batch_items(const ModelCmd& command);

}  // namespace lib_model::commands::dictionary_edits
