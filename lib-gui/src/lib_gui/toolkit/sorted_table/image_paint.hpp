#pragma once
// Painting a small one-colour image (an icon) into a square of the table, tinted.
//
// The image comes from the context's image registry, rasterised at the square's
// size in pixels. Where it cannot be had (no texture uploader yet, an unreadable
// image) nothing is painted: a missing icon never stops a table from drawing.

#include <string_view>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/sorted_table/column.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::sorted_table {

// A header icon (its bytes registered under its address on first use).
void paint_image(Context& ctx, const HeaderIcon& icon, const lib_geometry::Rect& square, GuiColor tint);
// One of the embedded icons, by name (icons.hpp).
void paint_icon(Context& ctx, std::string_view name, const lib_geometry::Rect& square, GuiColor tint);

}  // namespace lib_gui::sorted_table
