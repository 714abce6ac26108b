#pragma once
// The icons of table cells: a check box for yes and no, the arrow of each sign
// direction and a die face for "no direction" — names in the planner's icon set
// (lib-gui/icons/, registered with the image loaders).

#include <optional>
#include <string_view>

#include "lib_model/sign/sign_type/enums.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::sorted_table {

// "check-square-broken" for true, "square" for false.
std::string_view bool_icon(bool value);
// The arrow of a direction ("arrow-square-up" for Forward, ...); "dice-1" for none.
std::string_view direction_icon(std::optional<lib_model::sign::sign_type::enums::Direction> direction);

// Registers the cell icons unless the registry already serves them.
}  // namespace lib_gui::sorted_table
