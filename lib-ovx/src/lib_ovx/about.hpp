#pragma once
// The About window: a modal branded card with the product name and description, the
// version with its source revision, the build time, in beta builds the beta notice,
// the copyright notice and a Close button. It closes with its "×" button, its Close
// button, a click on the backdrop, or Escape while no pop-up is open.

#include "lib_geometry/types.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::about {

using lib_geometry::Rect;

struct AboutLayout {
    Rect card;
    bool compact = false;  // lower than 200 or narrower than 360: the copyright ends the text
    float left_inset = 0.0f;
    float top_inset = 0.0f;
    float bottom_inset = 0.0f;
    Rect text;       // the scrolling text column
    Rect close_box;  // the "×" button
    Rect footer;     // copyright (unless compact) and Close
};

// The card for a window content area: W − 24 within 0 … 700 wide, H − 24 within
// 0 … 472 high, centred.
AboutLayout about_layout(const Rect& area);

// Draws the window while `show` is set; clears it when the user closes the window.
void ui_show_about_window(lib_gui::Context& ctx, bool& show);

}  // namespace lib_ovx::about

namespace lib_ovx::beta_warning {

// The orange "⚠ Beta version." row at the current position.
void show_beta_warning(lib_gui::Context& ctx);

}  // namespace lib_ovx::beta_warning
