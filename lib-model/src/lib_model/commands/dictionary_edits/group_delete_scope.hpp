#pragma once
// `GroupDeleteScope`: how much of the chosen groups a group delete, unbind or detach
// covers. The one type for every such choice of the dictionary editor: its context
// menus' Delete and Detach submenus pass it on as a number, the delete guard and the
// command builders act on it.

#include <cstdint>

namespace lib_model::commands::dictionary_edits {

enum class GroupDeleteScope : std::uint8_t {
    // The groups themselves and what refers to them.
    GroupOnly = 0,
    // Their member destinations and what refers to those; the groups stay.
    Destinations = 1,
    // Both.
    All = 2,
};

}  // namespace lib_model::commands::dictionary_edits
