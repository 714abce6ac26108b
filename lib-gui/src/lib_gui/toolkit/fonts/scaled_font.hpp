#pragma once
// The fonts of a family for text drawn at any size (the plan's texts, which grow and
// shrink with the zoom; text/scaled_text.hpp draws them).
//
// Such a text is laid out with the family's font baked at the largest size,
// `kScaledFontSizes.front()`, scaled to the size drawn, so that its measures (a label's
// box, its line breaks) are the same at every size. Its glyph images come from the bake
// of the smallest size at or above the size drawn (the largest bake for larger texts).
// Drawn from a much larger bake, a thin stroke (the bar of "-", the stem of "l", the dot
// of ".") could fall between the pixel centres at which the texture is read and vanish.
// The bakes halve down to 12 points, where a stroke is still two texels or more wide;
// below, where it is about one, they lie closer (9, 7 and 5 points).
//
// The smaller bakes hold the always-rasterised characters and those of the scaled texts
// shown (`FontAtlas::note_scaled_text`), not every character the interface has noted.

#include <array>

struct ImFont;

namespace lib_gui::fonts {

// Points, from the largest.
inline constexpr std::array<float, 6> kScaledFontSizes{48.0f, 24.0f, 12.0f, 9.0f, 7.0f, 5.0f};

struct ScaledFont {
    // Lays the text out: every advance and measure. The bake of the largest size, or a
    // stand-in of the family until it is built; null only before the first build.
    ImFont* layout = nullptr;
    // The bakes by size as `kScaledFontSizes`; null for a size not built yet (and for
    // the largest, which is `layout`).
    std::array<ImFont*, kScaledFontSizes.size()> bakes{};

    // The font whose glyph images draw the text at `size` points: the smallest bake
    // built at or above it, else `layout`.
    ImFont* images_for(float size) const;
};

}  // namespace lib_gui::fonts
