#pragma once
// The announcement that the destination dictionary changed, shared by every edit that
// changes it (the dictionary's own commands, target bindings, level copies that clone
// destinations).

#include "lib_model/commands/undoable.hpp"

namespace lib_model::commands {

// Under a short hold of the model read lock: inside an open sign-message batch, owes
// `DestinationDictionaryChanged` to the batch's end; otherwise announces it at once on
// the model's messenger (dropped when the model has none).
void notify_destination_dictionary_changed(const ModelHandle& model);

}  // namespace lib_model::commands
