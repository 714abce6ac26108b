#pragma once
// The fonts of exported plans: the font list their texts name, and the check that
// every character a plan shows can be drawn by one of the report's faces ("Inter"
// and the six fallback faces).

#include <span>
#include <string>
#include <string_view>

#include "lib_gui/fonts/fallback_font.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::report::fonts {

// "Inter", then the face the language needs, the given fallback fonts and the six
// fallback faces in their fixed order, each once, then "sans-serif", joined by ", ".
std::string family_stack(std::string_view language,
                         std::span<const lib_gui::fonts::UniversalFallbackFont> fallback_fonts);

// Success when every character of `text` that needs a visible glyph is drawn by Inter
// or a fallback face; else "Available report fonts cannot render U+0E01, U+0E02" with
// the missing characters in code-point order.
lib_utils::Status validate_text(std::string_view text);

}  // namespace lib_gui::report::fonts
