#pragma once
// Texts as a user sees them on the screen: the glyph quads of the last frame's draw
// lists matched against the font atlas, with where they were drawn and in which colour
// (a disabled widget's text is greyed out). Works on the headless toolkit as on a real
// window. Test-only (target lib_gui_testing).

#include <imgui.h>

#include <optional>
#include <string_view>
#include <vector>

#include "lib_geometry/types.hpp"

namespace lib_gui::testing {

// The code points of UTF-8 `text`.
std::vector<unsigned int> code_points(std::string_view text);

// Whether the draw list belongs to a window whose name starts with `owner` (every list
// when `owner` is empty).
bool owned_by(const ImDrawList& list, std::string_view owner);

// A text found on the screen: the rectangle of its visible glyphs and their colour.
struct DrawnText {
    lib_geometry::Rect rect;
    ImU32 colour = 0;

    lib_geometry::Pos2 center() const { return rect.center(); }
    // Drawn at (nearly) the full opacity of the style's text colour, not greyed out.
    bool enabled() const;
};

// Where `text` was drawn with `font` in `list`, in drawing order (the last drawn is on
// top). With `whole`, a match that goes on with more glyphs of the same colour on its
// line (closer than a word gap) is no match.
std::vector<DrawnText> drawn_text_in_list(const ImDrawList& list, ImFont& font, std::string_view text, bool whole);

// The topmost place the last frame drew `text`, with its colour (as a whole label unless
// `whole` is false), optionally only in windows whose name starts with `window` (their
// child windows included).
std::optional<DrawnText> find_drawn_text(std::string_view text, std::string_view window = {}, bool whole = true);

// Every place the last frame drew `text`, as find_drawn_text matches it, in drawing order
// (for texts a window shows more than once, such as two combos showing the same unit).
std::vector<DrawnText> find_all_drawn_text(std::string_view text, std::string_view window = {}, bool whole = true);

}  // namespace lib_gui::testing
