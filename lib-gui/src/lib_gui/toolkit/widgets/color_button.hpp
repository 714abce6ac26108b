#pragma once
// A colour button: a swatch of an RGBA colour (straight alpha) that opens the
// toolkit's colour picker, with opacity, when clicked. True in the frame the colour
// changed.

#include <string_view>

#include "lib_geometry/types.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::widgets {

bool color_button(Context& ctx, std::string_view id_label, lib_geometry::Color32& color);

}  // namespace lib_gui::widgets
