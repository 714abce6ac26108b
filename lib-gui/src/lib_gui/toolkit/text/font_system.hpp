#pragma once
// A font system: the faces one fallback font list draws with, the layout of texts in
// them and the cache of their glyph images.
//
// The faces are "Inter" first, then the fallback fonts of the list in its order. The
// faces read the shared font bytes in place (the font system keeps them alive), so
// any number of font systems over one font hold one copy of its file.
//
// Laying a text out: the text is split into paragraphs at line breaks (LF, CR, CR LF,
// U+0085, U+2028, U+2029), each laid out on one line without wrapping. Each paragraph
// takes its direction from its first strong character (left to right when it has
// none); its characters get their bidirectional levels, their scripts (characters of
// no script of their own take the script around them) and a face each: the face of
// the previous character for combining and invisible characters and for punctuation,
// digits and spaces that face covers, otherwise the first face that covers the
// character (Inter when none does; it draws its missing-glyph box). Runs of one
// level, script and face are shaped and put in visual order. Lines of a right-to-left
// paragraph are aligned to the right edge of the box, the others to the left.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_gui/toolkit/text/text_canvas.hpp"
#include "lib_utils/image/dynamic_image.hpp"

namespace lib_gui::text {

using fonts::UniversalFallbackFont;

// Sizes in image pixels.
struct LayoutMetrics {
    float font_size_px = 1.0f;
    float line_height_px = 1.0f;
};

struct PlacedGlyph {
    std::uint16_t face = 0;
    std::uint32_t glyph = 0;
    float x = 0.0f;  // pen position from the line's start, pixels
    float y = 0.0f;  // glyph origin from the image's top, pixels
};

// Glyphs of one face, level and script, in visual order.
struct GlyphRun {
    std::uint16_t face = 0;
    bool right_to_left = false;
    std::uint32_t first_glyph = 0;
    std::uint32_t glyph_count = 0;
};

struct LaidOutLine {
    float top = 0.0f;
    float width = 0.0f;
    bool right_to_left = false;  // the paragraph's direction; aligns the line right
    std::uint32_t first_run = 0;
    std::uint32_t run_count = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<GlyphRun> runs;
    std::vector<LaidOutLine> lines;
};

// The number of lines a layout of `text` has: one more than its line breaks (CR LF
// counts as one), without laying anything out.
std::size_t line_count(std::string_view text);

// The top of line `index` in a layout whose lines are `line_height_px` high.
inline float line_top(std::size_t index, float line_height_px) {
    return static_cast<float>(index) * line_height_px;
}

// Image rows [top, bottom) from the layout's top; empty when top == bottom.
struct GlyphRows {
    std::int32_t top = 0;
    std::int32_t bottom = 0;

    bool empty() const { return top >= bottom; }
    bool operator==(const GlyphRows&) const = default;
};

class FontSystem {
public:
    // Fallback fonts whose file is unavailable are left out (with a warning).
    explicit FontSystem(std::span<const UniversalFallbackFont> fonts);
    ~FontSystem();
    FontSystem(const FontSystem&) = delete;
    FontSystem& operator=(const FontSystem&) = delete;

    TextLayout layout(std::string_view text, const LayoutMetrics& metrics);

    // The rows the glyph images of `layout` cover when drawn as `draw` does (nothing
    // when no glyph has an image); these may pass the lines' boxes above and below.
    GlyphRows glyph_rows(const TextLayout& layout, float font_size_px, std::uint32_t box_width);

    // Draws every glyph of `layout` at `font_size_px` into `image` in `color`, each line
    // aligned in a box of `box_width` pixels, the layout's top at image row `top_px`.
    void draw(const TextLayout& layout, float font_size_px, std::uint32_t box_width, std::int32_t top_px,
              lib_utils::image::DynamicImage& image, InkBounds& bounds, lib_geometry::Color32 color);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace lib_gui::text
