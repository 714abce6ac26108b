#pragma once
// The sign-message batches open on a model and the work they put off (the batches
// themselves: lib_model/commands/signmsg_batch.hpp). Edits made while a batch is open
// only record here what they owe; the outermost batch pays it once when it closes.
// The model holds it shared (`Model::signmsg_batch`): its mutex is a leaf taken under
// the model lock, held only for a few reads and writes, never while anything is
// announced or generated.

#include <cstddef>

namespace lib_model::model {

struct SignMsgBatchState {
    std::size_t depth = 0;             // open batches; 0 means none
    bool refresh_needed = false;       // the sign messages must be brought up to date
    bool dictionary_changed = false;   // a DestinationDictionaryChanged notice is owed
    bool text_source_updated = false;  // a SignMsgTextSourceUpdated notice is owed

    bool operator==(const SignMsgBatchState&) const = default;
};

}  // namespace lib_model::model
