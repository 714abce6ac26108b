#pragma once
// Toolkit ids taken from document keys. An item a view lists (a sign type, a membership
// row) is named by its key's value, so its widgets keep their id from frame to frame
// however the list holding it was built; the key's 128 bits all go into the id.

#include "lib_gui/toolkit/id.hpp"
#include "lib_model/keys.hpp"

namespace lib_gui::views {

// `base` salted with the value of `key`.
template <class Tag>
Id key_id(const lib_model::Key<Tag>& key, Id base = {}) {
    return base.with_number(key.uuid().high()).with_number(key.uuid().low());
}

}  // namespace lib_gui::views
