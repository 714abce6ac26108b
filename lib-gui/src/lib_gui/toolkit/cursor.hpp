#pragma once
// The pointer's cursor: what a view asks the window to show.
//
// Views ask for a cursor while they draw (`Context::set_cursor`); the last request of
// a frame wins and lasts that frame only. Without a request (or with `Default`) the
// toolkit's own cursor shows: the arrow, a text beam over a text field, a resize
// cursor over a splitter. The window applies the frame's cursor after the frame
// (lib_gui/toolkit/platform/window_cursor.hpp).
//
//     if (panning) ctx.set_cursor(CursorIcon::Grab);

#include <cstdint>

namespace lib_gui {

enum class CursorIcon : std::uint8_t {
    Default,           // the toolkit's own choice
    Arrow,             // the arrow, whatever the toolkit would show
    Hand,              // the pointing hand of links and buttons
    Grab,              // the open hand: something can be (or is being) dragged
    Crosshair,         // precise picking of a point or a rectangle
    ResizeHorizontal,  // left-right resizing
    ResizeVertical,    // up-down resizing
    Wait,              // the planner is busy
};

}  // namespace lib_gui
