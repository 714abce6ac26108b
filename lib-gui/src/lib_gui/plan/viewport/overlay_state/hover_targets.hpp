#pragma once
// What a hovered sign message names on a level: the destinations and groups of its
// display reference, and the target points of the level bound to those destinations.
// The viewport highlights them for a message hovered in another view or in one of its
// inspector windows.

#include <set>
#include <utility>

#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::model {
struct Model;
}
namespace lib_model::sign_msg {
struct SignMsgType;
}

namespace lib_gui::plan::viewport {

// The destinations and groups a display reference names: a group's member
// destinations and the group itself, or the one destination.
std::pair<std::set<lib_model::DestinationId>, std::set<lib_model::DestinationGroupId>>
destination_ids_and_groups_for_display_ref(const lib_model::model::Model& model,
                                           const lib_model::dest_dict::model::DestinationNodeRef& reference);

// The target points on `level` and the destination groups that a message's destination
// reference names (none for an identification message).
std::pair<std::set<lib_model::PathPointId>, std::set<lib_model::DestinationGroupId>>
sign_message_hover_targets_for_level(const lib_model::model::Model& model, const lib_model::LevelKey& level,
                                     const lib_model::sign_msg::SignMsgType& message);

}  // namespace lib_gui::plan::viewport
