#pragma once
// Shapes as a user sees them on the screen: the untextured triangles of the last
// frame's draw lists, told apart by their colour. Test-only (target lib_gui_testing).

#include <imgui.h>

#include <optional>
#include <string_view>

#include "lib_geometry/types.hpp"

namespace lib_gui::testing {

// The bounds of everything the last frame filled with exactly `colour` (shapes, not
// glyphs), optionally only in draw lists whose owner's name starts with `owner` (the
// foreground list is "##Foreground").
std::optional<lib_geometry::Rect> find_drawn_fill(ImU32 colour, std::string_view owner = {});

}  // namespace lib_gui::testing
