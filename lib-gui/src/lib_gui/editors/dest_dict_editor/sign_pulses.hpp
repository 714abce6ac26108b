#pragma once
// The signs that show a dictionary node: every sign with a direction or navigation
// message whose displayed node is exactly that node, or a manual message whose source
// is. Identification messages never count; a destination does not match messages of its
// groups, nor a group those of its destinations. The plan pulses these signs after a
// single click on the node's row.

#include <vector>

#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::editors::dest_dict_editor {

// The signs without repeats, ordered by their keys' text. The caller holds the model
// read lock.
[[nodiscard]] std::vector<lib_model::SignKey> pulse_sign_keys_for_destination_ref(
    const lib_model::model::Model& model, const lib_model::dest_dict::model::DestinationNodeRef& node);

}  // namespace lib_gui::editors::dest_dict_editor
