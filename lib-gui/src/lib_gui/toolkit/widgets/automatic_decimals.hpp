#pragma once
// How many decimals a dragged number shows so that one physical pixel of pointer
// movement is visible in its text.

namespace lib_gui::widgets {

// The decimals at which one physical pixel of pointer movement shows, for a value
// change of `speed` per point: ceil(log10(1 / (pixels per point × |speed|)))
// clamped to 0..15 (15 for a speed of 0).
unsigned automatic_decimals(double speed, float pixels_per_point);

}  // namespace lib_gui::widgets
