#pragma once
// The fonts compiled into the program, and their installation in the GUI.

#include <string_view>

namespace lib_ovx::fonts {

// The bytes of Inter Regular (CFF-flavoured OpenType).
std::string_view inter_regular();

inline constexpr float kBaseFontSizePx = 16.0f;

// Adds Inter Regular to the current GUI context's font atlas through the FreeType
// builder, at the base size times `scale`. False (the toolkit's own font is used
// instead) when the font can't be added.
bool install_base_fonts(float scale);

}  // namespace lib_ovx::fonts
