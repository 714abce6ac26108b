#pragma once
// A button that is on or off (a flag of a set, a layer shown or not). On, it has the
// look of a chosen item: the selection fill, as the toolbar's chosen toggles and the
// tables' selected rows have it, clear in both themes; off, the look of a plain button.
// Pointer over it and pressed, the usual hover and press fills.

#include <string_view>

#include "lib_gui/toolkit/color.hpp"

namespace lib_gui {
class Context;
struct Visuals;
}  // namespace lib_gui

namespace lib_gui::widgets {

struct ToggleButtonColors {
    GuiColor fill;
    GuiColor hovered_fill;
    GuiColor pressed_fill;

    bool operator==(const ToggleButtonColors&) const = default;
};

// The fills of a toggle in the theme's `visuals`.
[[nodiscard]] ToggleButtonColors toggle_button_colors(const Visuals& visuals, bool on);

// The toggle labelled `label` (an id suffix after "##" is kept out of the text); true
// when clicked.
bool toggle_button(Context& ctx, std::string_view label, bool on);

}  // namespace lib_gui::widgets
