#pragma once
// The icons of table cells: a check box for yes and no and a die face for "no
// direction" — names in the planner's icon set (lib-gui/icons/, registered with the
// image loaders). A direction brings its own arrow's name (`DirectionValue::icon`).

#include <string_view>

namespace lib_gui {
class Context;
}

namespace lib_gui::sorted_table {

// "check-square-broken" for true, "square" for false.
std::string_view bool_icon(bool value);
// The icon of a cell without a direction.
inline constexpr std::string_view kNoDirectionIcon = "dice-1";

}  // namespace lib_gui::sorted_table
