#pragma once
// The geometry and rules of the calibration view: where the drawing is shown inside
// the pane, when a dragged rectangle is large enough, and when the entered size can
// be confirmed.

#include <limits>

#include "lib_geometry/types.hpp"
#include "lib_model/level/drawing.hpp"

namespace lib_gui::plan::viewport {

// Smallest accepted calibration rectangle, in screen points (both strictly exceeded).
inline constexpr float kMinCalibrationWidth = 200.0f;
inline constexpr float kMinCalibrationHeight = 100.0f;
// An entered size at or below this counts as zero.
inline constexpr float kCalibrationSizeEpsilon = 1000.0f * std::numeric_limits<float>::min();

// |width| > 200 and |height| > 100.
bool calibration_rect_large_enough(const lib_geometry::Rect& rect);

// The frame box F around a drawing of `texture_size` pixels: ((tw + 75)·s, (th + 60)·s)
// with s the largest factor that fits it into `pane`, centred there.
lib_geometry::Rect calibration_frame_box(const lib_geometry::Rect& pane, lib_geometry::Vec2 texture_size);
// The drawing placed in the inner rectangle `inner` (F shrunk by 1.5 band widths):
// zoom s = min((I.width − 150) / tw, (I.height − 120) / th), the drawing centred.
lib_model::level::drawing::CalibrationInputImage calibration_image_placement(const lib_geometry::Rect& inner,
                                                                             lib_geometry::Vec2 texture_size);

// The real size the dimension labels and the size fields show, in the input's unit: the
// size entered (or copied from the calibration being redone), else nothing (0 × 0). The
// rectangle's size on screen is no length of the drawing, so it is never offered as one.
lib_geometry::Vec2 calibration_shown_size(const lib_model::level::drawing::CalibrationInput& input);

// Confirm is possible: a rectangle is accepted and both entered sides exceed
// `kCalibrationSizeEpsilon` (a zero side would give an infinite scale).
bool calibration_confirmable(const lib_model::level::drawing::CalibrationInput& input);

}  // namespace lib_gui::plan::viewport
