#pragma once
// A button with its label followed by a small down-pointing triangle that opens a menu
// popup with `content` (a click on the button toggles it; a click elsewhere or an
// item's close request closes it). Used by the inspector's toolbar and face bands.

#include <functional>
#include <string_view>

#include "lib_geometry/types.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::sign_messages {

// True when the button was clicked this frame.
bool dropdown_menu_button(Context& ctx, std::string_view label, bool small, const std::function<void()>& content,
                          lib_geometry::Vec2 min_size);
// The size the button takes: its label and triangle with the frame's padding, at least
// `min_size`.
[[nodiscard]] lib_geometry::Vec2 dropdown_menu_button_size(std::string_view label, bool small,
                                                           lib_geometry::Vec2 min_size);

}  // namespace lib_gui::editors::sign_messages
