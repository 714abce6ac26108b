// The calibration's rectangle: dragged over the drawing (square with Shift), kept
// inside the drawing, and accepted on release when it is large enough.
#include <algorithm>
#include <cmath>

#include "lib_gui/plan/viewport/drawing/calibration_view.hpp"
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"
#include "lib_log/notice.hpp"

namespace lib_gui::plan::viewport {
namespace {

// Zero gives zero, which `square_from` relies on for a pointer level with the press.
float sign_of(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

Rect spanned(Pos2 a, Pos2 b) {
    return Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// Keeps the corner at `q` and grows toward `p`. With `q` (10, 10), `p` (40, 0) and side 30 the far
// corner is (40, -20). If `p` shares a coordinate with `q`, the result has no area.
Rect square_from(Pos2 q, Pos2 p, float side) {
    return spanned(q, q + Vec2{sign_of(p.x - q.x) * side, sign_of(p.y - q.y) * side});
}

}  // namespace

// Takes the calibration by value: the copy is edited and then stored as the next mode.
void drag_calibration_rectangle(const ModeStep& step, const FrameInput& input, UiMode::Calibration calibration) {
    auto& state = calibration.input;
    if (!state.calibration_input_image) return;
    const Rect bounds = state.calibration_input_image->ss_drawing_rect;
    const bool square = shift_test(input);
    if (((input.drag_started && input.primary_down) || input.dragged) && input.press_origin) {
        const Pos2 q = *input.press_origin;
        const Pos2 p = input.pointer.value_or(*input.interaction_pos);
        Rect r = spanned(q, p);
        if (square) r = square_from(q, p, std::max(r.width(), r.height()));
        if (!bounds.contains(r.min) || !bounds.contains(r.max)) {
            r.min.x = std::clamp(r.min.x, bounds.min.x, bounds.max.x);
            r.max.x = std::clamp(r.max.x, bounds.min.x, bounds.max.x);
            r.min.y = std::clamp(r.min.y, bounds.min.y, bounds.max.y);
            r.max.y = std::clamp(r.max.y, bounds.min.y, bounds.max.y);
            // Clamping can break the square, so it is rebuilt from the shorter side left. In
            // bounds of 0 to 100, a press at (80, 50) with side 40 is clamped to 20 by 40 and
            // becomes a square of 20.
            if (square) r = square_from(q, p, std::min(r.width(), r.height()));
        }
        // A rectangle without area is not stored, so the previous state stays. One with area drops
        // the accepted rectangle and the values that went with it.
        if (r.width() > 0.0f && r.height() > 0.0f) {
            state.ss_c_tmp_rect = r;
            state.ss_c_rect.reset();
            state.ss_origin.reset();
            state.ms_c_rect_size.reset();
            state.ms_offset.reset();
            step.enter(UiMode{std::move(calibration)});
        }
    } else if (input.drag_stopped) {
        // Copied before the temporary rectangle is cleared.
        const Rect r = state.ss_c_tmp_rect;
        state.ss_c_tmp_rect = Rect{};
        state.ss_origin.reset();
        state.ms_c_rect_size.reset();
        state.ms_offset.reset();
        // Both sides must exceed their minimum; equal is still too small.
        if (std::abs(r.max.x - r.min.x) > kMinCalibrationWidth && std::abs(r.max.y - r.min.y) > kMinCalibrationHeight) {
            state.ss_c_rect = r;
        } else {
            state.ss_c_rect.reset();
            lib_log::Notice("notice-calibration-too-small").emit(lib_utils::log::Level::Warn);
        }
        // Either way the mode stays `Calibration`, so the user can drag again after a rejected
        // rectangle.
        step.enter(UiMode{std::move(calibration)});
    }
}

}  // namespace lib_gui::plan::viewport
