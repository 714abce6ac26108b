#pragma once
// The input of one frame as the level viewport sees it: a plain snapshot taken from
// the toolkit right after the canvas item is made, so that every input step is a
// plain function of it (tests fill it directly).
//
// Drags are the toolkit's: a drag starts once the pointer moved past its threshold
// with the primary button held on the canvas. The wheel zooms with Command (the
// Control key) held and pans otherwise; there is no pinch, no long touch and no
// synthetic primary click on this platform.

#include <cstdint>
#include <optional>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/platform/raw_input.hpp"

namespace lib_gui {
class Context;
struct Response;
}  // namespace lib_gui

namespace lib_gui::plan::viewport {

using lib_geometry::Pos2;
using lib_geometry::Vec2;

// Screen points the canvas pans per step of the wheel.
inline constexpr float kWheelStepPoints = 50.0f;

struct FrameInput {
    // The toolkit's input time (seconds) and frame number.
    double time = 0.0;
    std::uint64_t frame = 0;

    // The canvas item.
    bool hovered = false;            // the pointer is over the canvas (nothing above it)
    bool clicked = false;            // primary click (press and release without a drag)
    bool secondary_clicked = false;  // secondary click
    bool drag_started = false;       // a primary drag started this frame
    bool dragged = false;            // a primary drag goes on (also in the frame it started)
    bool drag_stopped = false;       // a primary drag ended this frame
    bool has_focus = false;          // the canvas has the keyboard
    bool button_down_on = false;     // a button pressed on the canvas is still held
    // The pointer while the canvas is pressed, clicked or dragged.
    std::optional<Pos2> interaction_pos;
    // The pointer while it is over the canvas.
    std::optional<Pos2> hover_pos;
    // The pointer wherever it is, when known.
    std::optional<Pos2> pointer;
    // Where the current primary press began.
    std::optional<Pos2> press_origin;
    bool primary_down = false;
    // Pointer movement of this frame.
    Vec2 pointer_delta;

    // > 1 zooms in, < 1 out, 1 no zoom.
    float zoom_factor = 1.0f;
    // Scrolling without Command, in screen points.
    Vec2 scroll_translation;

    Modifiers modifiers;
    bool space_down = false;
    bool space_released = false;
    // Escape went down this frame with no modifier held.
    bool escape_pressed = false;
    // A text field has the keyboard, a popup is open, a modal layer is on top.
    bool wants_keyboard_input = false;
    bool popup_open = false;
    bool modal_on_top = false;

    platform::ClipboardEvents clipboard;
};

// Command (Control) held, other modifiers allowed: a click or a rectangle adds to the
// selection.
inline bool should_multi_select(const FrameInput& input) { return input.modifiers.ctrl; }
// Shift held without Command: a drag on a sign turns it, a calibration rectangle is
// square.
inline bool shift_test(const FrameInput& input) { return input.modifiers.shift && !input.modifiers.ctrl; }
// Option and Command held (Alt and Control), Shift not: a click pins the inspection.
inline bool should_pin_inspection_overlay(const FrameInput& input) {
    return input.modifiers.alt && input.modifiers.ctrl && !input.modifiers.shift;
}

// The snapshot of the frame; call right after the canvas item was made, with its
// response.
FrameInput read_frame_input(Context& ctx, const Response& canvas);

}  // namespace lib_gui::plan::viewport
