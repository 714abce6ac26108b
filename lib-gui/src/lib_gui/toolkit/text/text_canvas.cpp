/*
 * Composites rectangles and glyph coverage into a straight-alpha RGBA image and keeps track of
 * where the ink went. Both drawing functions clip to the image, update the caller's InkBounds and
 * pass the remaining pixels to one blending routine. The bounds accumulate over calls, so one
 * InkBounds should accompany one image from its first drawing to its last. Pixels are addressed as
 * four bytes each, the format that blank_text_image creates.
 */
#include "lib_gui/toolkit/text/text_canvas.hpp"

#include <algorithm>
#include <cstddef>

namespace lib_gui::text {

namespace {

using lib_utils::image::DynamicImage;

// Division by 255 rounded to the nearest integer: 16256 gives (16256 + 127) / 255 = 64.
constexpr std::uint32_t div255(std::uint32_t v) { return (v + 127) / 255; }

// Source-over of a straight-alpha pixel (r, g, b, a) onto `p`.
void blend(std::uint8_t* p, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a == 0) return;
    const std::uint32_t da = p[3];
    // Opaque ink hides what was there, and a pixel of alpha 0 has no ink to keep, so the new pixel
    // is stored as it is.
    if (a == 255 || da == 0) {
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        return;
    }
    const std::uint32_t dst_weight = da * (255u - a);  // 0 .. 255²
    const std::uint32_t out_alpha = a + div255(dst_weight);
    // Equal colours stay equal under mixing, so only the alpha has to grow, as when text is drawn
    // onto a blank_text_image of its own colour.
    if (p[0] != r || p[1] != g || p[2] != b) {
        const std::uint32_t total = a * 255u + dst_weight;
        const auto mix = [&](std::uint32_t s, std::uint32_t d) {
            // Straight alpha needs each colour weighted by its part of the resulting alpha. With a
            // = 128 over p[3] = 128, dst_weight is 128 * 127 = 16256 and total is 48896, so a
            // channel of 255 over 0 becomes 170 and the alpha 128 + 64 = 192.
            return static_cast<std::uint8_t>((s * a * 255u + d * dst_weight + total / 2) / total);
        };
        p[0] = mix(r, p[0]), p[1] = mix(g, p[1]), p[2] = mix(b, p[2]);
    }
    p[3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(out_alpha, 255u));
}

// The bounds update of one rectangle: visible ink lowers min_x, every rectangle raises
// max_x and max_y (each clipped to the image).
void note_rect(const DynamicImage& image, InkBounds& bounds, std::int64_t x, std::int64_t y,
               std::int64_t w, std::int64_t h, bool visible) {
    // Positions are 64-bit here because x + w of two large 32-bit values could overflow.
    const std::int64_t width = image.width, height = image.height;
    if (visible && x + w > 0 && x < width && y + h > 0 && y < height) {
        const auto left = static_cast<std::int32_t>(std::max<std::int64_t>(x, 0));
        // min_x means something only once `visible` is set, so the first ink replaces the initial
        // 0 instead of being compared with it.
        bounds.min_x = bounds.visible ? std::min(bounds.min_x, left) : left;
        bounds.visible = true;
    }
    bounds.max_x = std::max<std::int32_t>(
        bounds.max_x, static_cast<std::int32_t>(std::min(width, std::max<std::int64_t>(x + w, 0))));
    bounds.max_y = std::max<std::int32_t>(
        bounds.max_y, static_cast<std::int32_t>(std::min(height, std::max<std::int64_t>(y + h, 0))));
}

}  // namespace

DynamicImage blank_text_image(std::uint32_t width, std::uint32_t height, lib_geometry::Color32 color) {
    DynamicImage image{width, height, lib_utils::image::PixelLayout::Rgba8, {}};
    image.pixels.resize(image.pixel_count() * 4);
    std::uint8_t* p = image.pixels.data();
    for (std::size_t i = 0, n = image.pixel_count(); i < n; ++i, p += 4) {
        p[0] = color.r(), p[1] = color.g(), p[2] = color.b(), p[3] = 0;
    }
    return image;
}

void fill_rect(DynamicImage& image, InkBounds& bounds, std::int32_t x, std::int32_t y,
               std::int32_t w, std::int32_t h, std::uint32_t argb) {
    const auto a = static_cast<std::uint8_t>(argb >> 24);
    const auto r = static_cast<std::uint8_t>(argb >> 16);
    const auto g = static_cast<std::uint8_t>(argb >> 8);
    const auto b = static_cast<std::uint8_t>(argb);
    // Takes the unclipped rectangle, since one that is transparent or beyond the right edge still
    // raises max_x and max_y.
    note_rect(image, bounds, x, y, w, h, a != 0);
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + w, image.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + h, image.height);
    // A rectangle wholly outside the image leaves an empty range in x or y, and nothing is drawn.
    for (std::int64_t py = y0; py < y1; ++py) {
        std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(py) * image.row_bytes();
        for (std::int64_t px = x0; px < x1; ++px) blend(row + px * 4, r, g, b, a);
    }
}

void draw_coverage(DynamicImage& image, InkBounds& bounds, std::int32_t x, std::int32_t y,
                   std::int32_t width, std::int32_t height, std::span<const std::uint8_t> coverage,
                   lib_geometry::Color32 color) {
    if (width <= 0 || height <= 0) return;
    // Every pixel of the box is one rectangle for max_x and max_y, so the box as a
    // whole gives the same edges; min_x comes from the visible pixels alone.
    note_rect(image, bounds, x, y, width, height, false);
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + width, image.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + height, image.height);
    for (std::int64_t py = y0; py < y1; ++py) {
        // Coverage is indexed from the unclipped corner: with x = -3 the first pixel drawn uses
        // byte 3 of its row. `coverage` must hold width * height bytes.
        const std::uint8_t* src = coverage.data() + static_cast<std::size_t>(py - y) * width;
        std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(py) * image.row_bytes();
        for (std::int64_t px = x0; px < x1; ++px) {
            const std::uint8_t a = src[px - x];
            if (a == 0) continue;
            if (!bounds.visible || px < bounds.min_x) bounds.min_x = static_cast<std::int32_t>(px);
            bounds.visible = true;
            blend(row + px * 4, color.r(), color.g(), color.b(), a);
        }
    }
}

}  // namespace lib_gui::text
