#pragma once
// The icons of table cells: a check box for yes and no, the arrow of each sign
// direction and a die face for "no direction".
//
// Our own small SVG drawings (white lines on a 24 × 24 square, tinted when drawn),
// registered in the context's image registry under "bytes://icons/<name>.svg" the
// first time a cell needs one.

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
void ensure_cell_icons(Context& ctx);

}  // namespace lib_gui::sorted_table
