#pragma once
// Labels on the plan (path point numbers, target names, sign codes): a light rounded
// box pushed away from the item along its label direction, tied to it by a thin
// leader line, optionally with a coloured accent bar on its left.
//
// Built around the item at the origin (the caller translates the result). With the
// text laid out at size F (wrapped at 12.5 F) and occupying w × h:
//   box height H = h + 0.4 F; accent width C = 0.67 H (0 without accent);
//   box width W = w + 0.9 F + C;
//   u = the offset o normalised (o itself when it is zero);
//   box centre c = o + (u.x · W/2, u.y · H/2), so the near edge sits at the offset;
//   leader line origin → c, width F/16, text colour;
//   box fill opaque (250, 250, 250), corner radius 0.4 F (min(0.4 F, C/2) with an
//   accent); outline F/16 in the text colour inside the edge;
//   accent: the bar (rounded on its left corners only), a separator line at its right
//   edge, then the box outline;
//   text centred in the part of the box right of the bar.
// Shapes are appended in that order: leader, box, [bar, separator, outline], text.
//
// `ui_label_position_selector` is the 3 × 3 grid of radio buttons with which the
// user picks a label position (NorthWest … SouthEast, row by row).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_geometry/plan.hpp"
#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_gui/toolkit/fonts/font_id.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/shapes.hpp"

namespace lib_gui::plan::painter {

// A label's content laid out with its top-left corner at (0, 0): toolkit text lines
// or an image of a rendered text.
struct LabelContent {
    lib_geometry::Vec2 size;
    std::vector<Shape> shapes;
};

// Lays `text` out at `size` points in `family`, wrapped at `wrap_width`, as text
// lines of colour `color`. Measured with the family's baked plan font; without a
// built atlas (before the first frame) each character counts 0.55 × size.
LabelContent layout_plan_text(Context* ctx, const fonts::FontFamily& family, std::string_view text, float size,
                              float wrap_width, GuiColor color);

// Lays out a text in the "Universal Text" family: through the shared text renderer
// under `renderer` (white, for the tint to colour) when it needs shaping, fallback
// fonts or characters beyond U+FFFF and a renderer is at hand, as one image tinted
// `color` that spans the text's ink from its leftmost pixel (a right-to-left text
// starts at the content's left edge, and its size is the size drawn); otherwise as
// text lines like `layout_plan_text`.
LabelContent layout_universal_plan_text(Context* ctx, Id renderer, std::string_view text,
                                        std::span<const fonts::UniversalFallbackFont> fonts, float size,
                                        float wrap_width, float line_height, GuiColor color);

// The same content in another colour: its text lines recoloured, its images tinted.
void recolor(LabelContent& content, GuiColor color);

// The label box around laid-out content (see the banner).
void label_box_shapes(LabelContent content, GuiColor text_color, std::optional<GuiColor> accent,
                      std::vector<Shape>& out, lib_geometry::Vec2 offset, float font_size);

// Lays out `text` in the proportional family and appends its label box.
void styled_shapes(Context* ctx, std::string_view text, GuiColor text_color, std::optional<GuiColor> accent,
                   std::vector<Shape>& out, float offset_x, float offset_y, float font_size);

// The grid of nine radio buttons; a click stores the button's position.
Response ui_label_position_selector(Context& ctx, lib_geometry::LabelPosition& position);

}  // namespace lib_gui::plan::painter
