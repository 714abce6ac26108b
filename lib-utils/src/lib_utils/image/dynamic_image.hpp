#pragma once
// A decoded raster image: width, height, pixel layout and the pixels.
//
// Pixels are stored row by row from the top, without padding. A sample of an 8-bit
// layout is one byte, of a 16-bit layout a native-endian std::uint16_t, of a float
// layout a native-endian float (nominally 0 to 1). Colours are not premultiplied by
// alpha.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "lib_utils/bytes.hpp"

namespace lib_utils::image {

enum class PixelLayout : std::uint8_t {
    L8,      // grey
    La8,     // grey with alpha
    Rgb8,
    Rgba8,
    L16,
    La16,
    Rgb16,
    Rgba16,
    Rgb32F,
    Rgba32F,
};

// 1 to 4.
int channel_count(PixelLayout layout);
// 1, 2 or 4.
int bytes_per_sample(PixelLayout layout);
int bytes_per_pixel(PixelLayout layout);
bool has_alpha(PixelLayout layout);
// "L8", "La8", "Rgb8", ... as in the enumeration.
std::string_view layout_name(PixelLayout layout);
// The 8-bit layout with the same channels.
PixelLayout eight_bit_layout(PixelLayout layout);

struct DynamicImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::Rgba8;
    Bytes pixels;

    // An image of the given size whose samples are all zero.
    static DynamicImage blank(std::uint32_t width, std::uint32_t height, PixelLayout layout);

    std::size_t pixel_count() const { return std::size_t{width} * height; }
    std::size_t row_bytes() const { return std::size_t{width} * bytes_per_pixel(layout); }

    bool operator==(const DynamicImage&) const = default;
};

// The same image with 8 bits per channel and the same channels (16-bit samples are
// rounded to the nearest 8-bit value, floats clamped to 0..1 and rounded).
DynamicImage to_8bit(const DynamicImage& image);
// The image as 8-bit RGBA (grey repeated into red, green and blue; opaque when the
// image has no alpha).
DynamicImage to_rgba8(const DynamicImage& image);

// The largest size of the same aspect ratio that fits within `max_width` × `max_height`
// (each side rounded to the nearest pixel, at least 1); an empty size stays as it is.
std::pair<std::uint32_t, std::uint32_t> fit_within(std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t max_width,
                                                   std::uint32_t max_height);
// The image resized to exactly `width` × `height` with the nearest-neighbour filter
// (each target pixel takes the source pixel under its centre). Keeps the layout.
DynamicImage resize_nearest(const DynamicImage& image, std::uint32_t width, std::uint32_t height);

}  // namespace lib_utils::image
