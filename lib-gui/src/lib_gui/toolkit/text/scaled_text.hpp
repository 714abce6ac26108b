#pragma once
// Drawing a text in a family's scaled fonts (fonts/scaled_font.hpp): placed as the layout
// font places it, each glyph's image taken from the bake for the size drawn.
//
// As the toolkit draws a text: the origin floored to whole points, one quad of four
// vertices per glyph with ink, in the text's order, a line break starting a new line one
// size lower, glyphs wholly outside `clip` left out. Each quad reaches half a texel
// beyond its glyph's image on every side, into the empty texel the atlas leaves around
// every glyph: a glyph drawn at half its bake's size or more has a quad at least a point
// (a pixel or more) wide and high, so some pixel centre always falls on it, and the
// texture's linear filter blends the glyph's edge with the empty texel there instead of
// the quad's edge cutting it off.

#include <string_view>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/fonts/scaled_font.hpp"

struct ImDrawList;

namespace lib_gui::text {

// The extent of `text` at `size` points, as the layout font measures it.
lib_geometry::Vec2 scaled_text_size(const fonts::ScaledFont& font, float size, std::string_view text);

void draw_scaled_text(ImDrawList& list, const fonts::ScaledFont& font, float size, lib_geometry::Pos2 pos,
                      GuiColor color, std::string_view text, const lib_geometry::Rect& clip);

}  // namespace lib_gui::text
