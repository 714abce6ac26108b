#pragma once
// The two mappings a level copy builds before it carries messages and message orders
// over to the copied signs: each copied path point to its copy, each copied manual
// message's key to its copy's key.

#include <unordered_map>

#include "lib_model/keys.hpp"

namespace lib_model::model {

using LevelCopyPointIdMap = std::unordered_map<PathPointId, PathPointId>;
using LevelCopyMessageKeyMap = std::unordered_map<SignMsgKey, SignMsgKey>;

}  // namespace lib_model::model
