#pragma once
// Which characters a font file can draw, read from its character map.
//
// Faces are parsed once per font (bytes and face index) and kept for later
// questions; the bytes are shared, never copied. Main thread only.

#include <memory>
#include <set>

#include "lib_gui/fonts/font_data.hpp"

namespace lib_gui::fonts {

class GlyphCoverage {
public:
    GlyphCoverage();
    ~GlyphCoverage();
    GlyphCoverage(const GlyphCoverage&) = delete;
    GlyphCoverage& operator=(const GlyphCoverage&) = delete;

    // Removes from `characters` every character that the font maps to a glyph other
    // than glyph 0, leaving those it can't draw. A font that can't be parsed changes
    // nothing and gives false.
    bool retain_missing(std::set<char32_t>& characters, const FontBytes& font);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lib_gui::fonts
