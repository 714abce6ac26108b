#pragma once
// Which characters the faces a report may name can draw: "Inter" (the built-in regular
// face) and the six fallback faces. Each face is opened once per process, on first use,
// and kept open; a face whose data cannot be read (a missing CJK collection) covers
// nothing. Safe on any thread (one mutex around the faces).

#include <optional>
#include <set>

#include "lib_gui/toolkit/fonts/fallback_font.hpp"

namespace lib_gui::text {

// Removes from `characters` every character the face has a glyph for: "Inter" when
// `font` is none, else the fallback face.
void retain_missing_report_glyphs(std::set<char32_t>& characters, std::optional<fonts::UniversalFallbackFont> font);

}  // namespace lib_gui::text
