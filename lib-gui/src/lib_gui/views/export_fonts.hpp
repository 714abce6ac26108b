#pragma once
// The fonts an exported location plan names, and the check that every character a plan
// shows can be drawn by one of them.
//
// A plan's font family list names "Inter", the fallback faces ("Noto Sans Arabic",
// "Noto Sans SC", "… TC", "… HK", "… JP", "… KR") and "sans-serif": first the face the
// output language needs, then the project's fallback order, then the rest in the fixed
// order, each once. A text passes when every character that needs a visible glyph is
// covered by Inter or one of the fallback faces (their font data opened once per
// process); otherwise "Available report fonts cannot render U+0E01, U+0E02" names the
// characters left, in code-point order. A level's vector drawing is checked the same
// way over the texts it shows.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::views {

// "Noto Sans Arabic", "Noto Sans SC", ...
[[nodiscard]] std::string_view family_name(fonts::UniversalFallbackFont font);
[[nodiscard]] std::string family_stack(std::string_view language,
                                       std::span<const fonts::UniversalFallbackFont> fallback_fonts);
[[nodiscard]] lib_utils::Status validate_text(std::string_view text);
// `validate_text` over each of a drawing's texts: the first failure.
[[nodiscard]] lib_utils::Status validate_texts(std::span<const std::string> texts);
// How a caller words a drawing that cannot be read, given the reading error (the plan
// export names the drawing's level).
using UnreadableDrawing = std::function<lib_utils::Error(const lib_utils::Error&)>;
// Every text node a vector drawing shows (inside its "text" elements), gzip-compressed
// drawings inflated first, read within the limits of every drawing read (the entities'
// expansion, the texts' length: lib_utils/image/xml_document.hpp); the first failing
// text, or the drawing's reading error, worded by `unreadable` when given.
[[nodiscard]] lib_utils::Status validate_drawing(std::span<const std::uint8_t> drawing,
                                                 const UnreadableDrawing& unreadable = {});

}  // namespace lib_gui::views
