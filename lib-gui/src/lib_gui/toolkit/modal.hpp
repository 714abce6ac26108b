#pragma once
// The building blocks every modal dialog is made of: one frame, one width rule, one
// title line, one body area and one button row.
//
//     auto outcome = lib_gui::Modal(ctx, "application_preferences")
//                        .with_width(lib_gui::width(540.0f))
//                        .show([&] {
//         lib_gui::header(ctx, title);
//         lib_gui::scroll_body(ctx, {true, true}, [&] { ... });
//         lib_gui::footer(ctx);
//         ... buttons ...
//     });
//     if (outcome.should_close) open = false;
//
// A modal blocks the input of everything behind it and dims it. It is framed like
// the theme's windows (their fill, border stroke, corner radius and shadow) with an
// inner margin of 15 points. It reports that it should
// close after a click on the backdrop, or Escape while it is the topmost modal and
// no popup (a combo box list, a menu) is open above it, nor was in the frame before:
// Escape first closes such a popup, not the dialog. A dialog that is no longer shown
// without `request_close` is closed by the context before the next frame after it.

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/theme.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui {

struct Outcome {
    bool shown = false;
    bool should_close = false;
};

class Modal {
public:
    Modal(Context& ctx, std::string_view id) : ctx_(ctx), id_(id) {}
    // Lays the contents out exactly `w` points wide (texts wrap there).
    Modal& with_width(float w) {
        width_ = w;
        return *this;
    }
    // Shows the dialog for this frame with `contents` inside it.
    Outcome show(const std::function<void()>& contents);
    // Called from the contents (a Close or Cancel button): the dialog closes at the
    // end of this frame, so the next frame's input reaches what is behind it.
    void request_close() { close_requested_ = true; }

private:
    Context& ctx_;
    std::string id_;
    float width_ = 0.0f;
    bool close_requested_ = false;
};

// min(desired, max(180, content width − 60)), where content width is the width of
// the window's usable content area.
float width(float desired);
// The title in the heading text style, a separator with the default spacing, then
// 8 points of space.
void header(Context& ctx, std::string_view title);
// Body in a scroll area as wide as the available width and at most
// max(60, content height − 180) high, shrinking to the height of its contents; the
// vertical item spacing inside is 9. `scroll` = (horizontal, vertical) directions
// that scroll.
struct ScrollDirections {
    bool horizontal = true;
    bool vertical = true;
};
void scroll_body(Context& ctx, ScrollDirections scroll, const std::function<void()>& contents);
// The same at most `max_height` high.
void scroll_body(Context& ctx, ScrollDirections scroll, float max_height, const std::function<void()>& contents);
void vertical_body(Context& ctx, const std::function<void()>& contents);
// max(0, 19.2 − item spacing), to the nearest 1/32 point.
void section_gap();
// max(0, 24 − item spacing − 3) to the nearest 1/32 point, a separator with spacing
// 6, then 8 points of space; the buttons follow.
void footer(Context& ctx);
// A button at the right end of the current line, after what stands on it already;
// true when it was clicked.
bool right_button(const std::string& label);
// The row after the footer of a dialog with nothing to confirm: its left side empty,
// its right side the button "common-close" ("Close"); true when it was clicked.
bool close_row(Context& ctx);

// The layers that paint a soft shadow of `shadow` under a window `rect` with corner
// `radius`: the rectangle moved by the offset and grown by the spread, then by
// further steps of half the blur, each layer an equal share of the shadow's colour,
// densest where all of them overlap.
struct ShadowLayer {
    lib_geometry::Rect rect;
    float corner_radius = 0.0f;
    GuiColor color;
};
std::vector<ShadowLayer> shadow_layers(const lib_geometry::Rect& rect, const Shadow& shadow, float radius);

// Paints `shadow` under the window being drawn (inside its Begin/End), whose corners
// are rounded by `radius`: floating windows framed like dialogs use it too.
void paint_current_window_shadow(const Shadow& shadow, float radius);

// The gap `section_gap` and `footer` add before their separator, for an item spacing.
float section_gap_for(float item_spacing);
float footer_gap_for(float item_spacing);
// The body's greatest height for a content-area height.
float body_max_height(float content_height);

}  // namespace lib_gui
