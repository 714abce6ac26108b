#pragma once
// Small layout helpers for the current window.

#include "lib_gui/color.hpp"

namespace lib_gui {

class Context;

// Moves the layout cursor down by `amount` points without adding an item (the
// toolkit's item spacing before the next item still applies).
void add_space(float amount);
// A horizontal line across the available width, in the middle of a band `spacing`
// points high, drawn with the non-interactive widgets' background stroke.
void separator(Context& ctx, float spacing = 6.0f);
// A value rounded to the nearest multiple of 1/32 (halves away from zero).
float round_to_32nds(float value);

}  // namespace lib_gui
