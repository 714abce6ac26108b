/*
 * Chooses the check-box icon name for a yes-or-no table cell.
 */
#include "lib_gui/toolkit/sorted_table/cell_icons.hpp"

namespace lib_gui::sorted_table {

std::string_view bool_icon(bool value) { return value ? "check-square-broken" : "square"; }

}  // namespace lib_gui::sorted_table
