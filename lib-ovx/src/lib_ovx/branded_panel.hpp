#pragma once
// The branded card shared by the start screen and the About window: its geometry (the
// card within its area, the narrow and compact layouts, the picture's part of the card
// and the part of the picture shown), its background and the introduction (product
// name and description).
//
// The geometry is plain arithmetic on rectangles, tested without a frame; `background`
// and `introduction` draw.

#include <optional>

#include "lib_geometry/types.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::branded_panel {

using lib_geometry::Rect;

inline constexpr float kCornerRadius = 10.0f;
// Below this card width there is no picture.
inline constexpr float kNarrowBelow = 580.0f;

// The width left to the text column: the whole card when narrow, else 0.43 of it.
float text_column_width(float card_width);

// The picture's rectangle on the card (its right-hand 57 %), none when narrow.
std::optional<Rect> picture_rect(const Rect& card);

// The part of the picture shown in an area of that size (the picture's right-hand 57 %,
// cropped to cover the area without distortion).
Rect picture_uv(float area_width, float area_height);

// Paints the card's fill and, when wide, the picture; returns `text_column_width`.
float background(lib_gui::Context& ctx, const Rect& card, float corner_radius);
// The product name and the description at the current position.
void introduction(lib_gui::Context& ctx);
// The 1-point outline of the card in the theme's stroke colour.
void outline(lib_gui::Context& ctx, const Rect& card);

}  // namespace lib_ovx::branded_panel
