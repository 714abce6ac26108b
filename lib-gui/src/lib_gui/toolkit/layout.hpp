#pragma once
// Small layout helpers for the current window.

#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_i18n/message_id.hpp"

namespace lib_gui {

class Context;

// Moves the layout cursor down by `amount` points without adding an item (the
// toolkit's item spacing before the next item still applies).
void add_space(float amount);
// A horizontal line across the available width (or `width` points when given), in the
// middle of a band `spacing` points high, drawn with the non-interactive widgets'
// background stroke. Windows that fit their contents give a width: a line as wide as
// the window would keep widening it.
void separator(Context& ctx, float spacing = 6.0f, float width = 0.0f);
// A value rounded to the nearest multiple of 1/32 (halves away from zero).
float round_to_32nds(float value);

// The next automatic id of the current layout: the same sequence of calls in the same
// place gives the same ids in every frame.
Id next_auto_id(Context& ctx);

// Starts a row of a two-column form table: `label` in the first column, on the text
// line of the controls beside it, with `hint` shown while the label is hovered when
// given; the second column, for the control, follows.
void form_row(Context& ctx, lib_i18n::MessageId label, const lib_i18n::MessageId* hint = nullptr);

}  // namespace lib_gui
