#pragma once
// The window's pointer cursor, set once per frame from what the frame asked for.
//
// After each frame the window calls `WindowCursors::apply`: the cursor a view
// requested (`Context::set_cursor`), else the toolkit's own choice, becomes the
// window's cursor. The window system's standard cursors serve the arrow, the text
// beam, the pointing hand, the crosshair and the two resize cursors; the open hand
// (grab) and the hourglass (wait), which the window system lacks, are made from our
// own images (`cursor_image`), scaled to the window's pixels per point. From its
// first `apply` on, the toolkit's window back end no longer sets cursors itself.
//
// Main thread only, between frames. Cursors made here belong to the window system,
// which frees them when it terminates.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib_gui/toolkit/cursor.hpp"

struct GLFWwindow;
struct GLFWcursor;

namespace lib_gui {
class Context;
}

namespace lib_gui::platform {

// What the window shows.
enum class WindowCursor : std::uint8_t {
    Hidden,
    Arrow,
    TextBeam,
    Hand,
    Grab,
    Crosshair,
    ResizeHorizontal,
    ResizeVertical,
    Wait,
};
inline constexpr std::size_t kWindowCursorCount = 9;

// The frame's cursor: the request unless it is `Default`, else the toolkit's own
// cursor (`toolkit_cursor`, the toolkit's cursor number: -1 none, 0 arrow, 1 text,
// 2 move, 3 up-down, 4 left-right, 5 and 6 diagonal resizing, 7 hand, 8 not allowed;
// the cursors the window system lacks show as the arrow). A toolkit that draws the
// cursor itself hides the window's.
WindowCursor frame_cursor(CursorIcon requested, int toolkit_cursor, bool toolkit_draws_cursor = false);

// A cursor image: RGBA pixels (straight alpha), row by row, and the hot spot.
struct CursorImage {
    int width = 0;
    int height = 0;
    int hot_x = 0;
    int hot_y = 0;
    std::vector<std::uint8_t> rgba;
};

// Our own image of `Grab` or `Wait` (16 × 16 pixels times `scale`, black outline,
// white inside); none for the cursors the window system has.
std::optional<CursorImage> cursor_image(WindowCursor cursor, int scale = 1);

class WindowCursors {
public:
    // Shows the frame's cursor in `window` (nothing happens when it is already shown).
    void apply(GLFWwindow* window, Context& ctx);
    // The cursor shown since the last `apply`; none before the first.
    std::optional<WindowCursor> shown() const { return shown_; }
    // Whether our own image of `cursor` was made into a window-system cursor.
    bool made(WindowCursor cursor) const { return made_[static_cast<std::size_t>(cursor)] != nullptr; }

private:
    GLFWcursor* cursor_for(WindowCursor cursor, float pixels_per_point);

    std::array<GLFWcursor*, kWindowCursorCount> made_{};
    std::array<bool, kWindowCursorCount> tried_{};
    std::optional<WindowCursor> shown_;
    bool took_over_ = false;
};

}  // namespace lib_gui::platform
