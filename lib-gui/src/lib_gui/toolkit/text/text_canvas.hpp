#pragma once
// The image a rendered text is drawn into, and the measurement of its ink.
//
// Pixels are 8-bit RGBA with straight (not premultiplied) alpha, as the toolkit
// blends its textures. Glyphs are composited source-over, so where glyph boxes
// overlap (joined Arabic letters, kerned pairs, combining marks) a later glyph's
// transparent corners never erase earlier ink.
//
// While drawing, `InkBounds` records where ink went: the leftmost visible pixel, and
// the right and bottom edges of every glyph box drawn (visible or not), clipped to
// the image.

#include <cstdint>
#include <span>

#include "lib_geometry/types.hpp"
#include "lib_utils/image/dynamic_image.hpp"

namespace lib_gui::text {

struct InkBounds {
    bool visible = false;  // a visible pixel was drawn inside the image
    std::int32_t min_x = 0;
    std::int32_t max_x = 0;
    std::int32_t max_y = 0;

    bool operator==(const InkBounds&) const = default;
};

// A transparent RGBA image whose colour channels already hold `color` (alpha 0), so
// linear filtering at glyph edges never blends towards black.
lib_utils::image::DynamicImage blank_text_image(std::uint32_t width, std::uint32_t height,
                                                lib_geometry::Color32 color);

// Draws the rectangle (x, y, w, h) in `argb` (0xAARRGGBB, straight alpha) over the
// image, source-over, and updates `bounds`: a rectangle meeting the image in a
// non-transparent colour is visible ink and lowers `min_x` to its clipped left edge;
// every rectangle raises `max_x` and `max_y` to its right and bottom edges, clipped
// to the image.
void fill_rect(lib_utils::image::DynamicImage& image, InkBounds& bounds, std::int32_t x,
               std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t argb);

// A glyph's coverage image (one byte per pixel, `width` × `height`, row by row) drawn
// with its top-left pixel at (x, y) in `color` (whose alpha is not applied): the same
// as one 1 × 1 `fill_rect` per pixel with that pixel's coverage as alpha.
void draw_coverage(lib_utils::image::DynamicImage& image, InkBounds& bounds, std::int32_t x,
                   std::int32_t y, std::int32_t width, std::int32_t height,
                   std::span<const std::uint8_t> coverage, lib_geometry::Color32 color);

}  // namespace lib_gui::text
