#pragma once
// The colour rules of the plan, on premultiplied `GuiColor`s.
//
// - `brightened`: a hovered or selected item: red, green and blue × 1.5 (truncated,
//   capped at 255), alpha 255.
// - `faded`: a pulse ring's colour: every channel, alpha included, times a factor
//   (each product + 0.5, capped, truncated).
// - `pulse_alpha_factor`: (1 − t) · peak rounded half away from zero, capped to
//   0..255, as a fraction of 255.
// - `segment_weight_tint`: the colour of a path segment of weight w. With
//   t = clamp((w − 1)/4, 0, 1) for w ≥ 1, else −clamp((1 − w)/0.75, 0, 1): brightness
//   max(1 − 0.18 t, 0.05), saturation max(1 + k t, 0.05), k = 0.45 (t ≥ 0) or 0.55,
//   applied about the luma on the straight channels; a transparent colour stays.
// - `destination_group_fill`: the group highlight's colour: the stored colour's
//   channels drawn towards their luma by `destination_group_saturation_top`, with
//   `destination_group_alpha`.
// - `selection_strokes`: the three halo strokes of a selected item (outer white,
//   black, inner white).

#include <array>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_settings/style.hpp"

namespace lib_gui::plan::painter {

GuiColor brightened(GuiColor color);
GuiColor faded(GuiColor color, float factor);
float pulse_alpha_factor(float t, float peak);

// t ∈ [−1, 1] for a segment weight (heavier positive, full at 5; lighter negative,
// full at 0.25).
float segment_weight_position(float weight);
GuiColor segment_weight_tint(const lib_geometry::Color32& color, float weight);

GuiColor destination_group_fill(const lib_settings::style::StyleSettings& style);

std::array<Stroke, 3> selection_strokes(float width);

}  // namespace lib_gui::plan::painter
