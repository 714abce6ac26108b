#pragma once
// Where menus and pop-ups open, as desktop menus do: at their anchor when they fit
// there, else flipped to the anchor's other side, else shifted, so that they always
// stay inside the application window.
//
// - A menu opened at a point (a context menu at a secondary click) has its top-left
//   corner at the point; one that would cross the right (bottom) edge opens to the
//   left of (above) the point when it fits there, and is otherwise pushed back inside.
// - A pop-up dropped from a control (a drop-down button, a selector) opens under it,
//   their left edges aligned; one that would cross the bottom edge opens above the
//   control when there is more room there, one that would cross the right edge is
//   aligned with the control's right edge, and either is pushed back inside.
// A pop-up larger than the window keeps its top-left corner inside it.

#include <cstdint>
#include <string_view>

#include "lib_geometry/types.hpp"

namespace lib_gui {

// The top-left corner of a menu of `size` opened at `point` inside `bounds`.
[[nodiscard]] lib_geometry::Pos2 place_at_point(lib_geometry::Pos2 point, lib_geometry::Vec2 size,
                                                const lib_geometry::Rect& bounds);
// The top-left corner of a pop-up of `size` dropped from `anchor` inside `bounds`.
[[nodiscard]] lib_geometry::Pos2 place_below(const lib_geometry::Rect& anchor, lib_geometry::Vec2 size,
                                             const lib_geometry::Rect& bounds);

// The application window's area in points.
[[nodiscard]] lib_geometry::Rect display_rect();

// Sets the position of the next window, named `window_name`, a menu opened at `point`
// (its size as in its last frame; a window not shown before is measured while hidden
// in its first frame).
void place_next_window_at_point(std::string_view window_name, lib_geometry::Pos2 point);
// Sets the position of the next pop-up, `popup_id` (the toolkit's id of the pop-up),
// dropped from `anchor`.
void place_next_popup_below(std::uint32_t popup_id, const lib_geometry::Rect& anchor);

}  // namespace lib_gui
