/*
 * Describes the pixel layouts and converts and scales images held as one flat byte vector. Sizes
 * come from the layout: channels times bytes per sample gives the pixel size by which buffers are
 * allocated and walked. The conversions build on each other, as to_rgba8 first narrows wide
 * samples through to_8bit and then spreads the channels out to four. Each operation returns a new
 * image and leaves its input alone; when nothing needs to change, the result is a plain copy. Wide
 * samples are stored in the machine's byte order and are read through memcpy.
 */
#include "lib_utils/image/dynamic_image.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace lib_utils::image {

int channel_count(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::L8:
        case PixelLayout::L16: return 1;
        case PixelLayout::La8:
        case PixelLayout::La16: return 2;
        case PixelLayout::Rgb8:
        case PixelLayout::Rgb16:
        case PixelLayout::Rgb32F: return 3;
        case PixelLayout::Rgba8:
        case PixelLayout::Rgba16:
        case PixelLayout::Rgba32F: return 4;
    }
    // Reached only by a value outside the enumeration.
    return 4;
}

int bytes_per_sample(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::L8:
        case PixelLayout::La8:
        case PixelLayout::Rgb8:
        case PixelLayout::Rgba8: return 1;
        case PixelLayout::L16:
        case PixelLayout::La16:
        case PixelLayout::Rgb16:
        case PixelLayout::Rgba16: return 2;
        case PixelLayout::Rgb32F:
        case PixelLayout::Rgba32F: return 4;
    }
    return 1;
}

// For example, Rgba16 has 4 channels of 2 bytes, so 8 bytes a pixel.
int bytes_per_pixel(PixelLayout layout) { return channel_count(layout) * bytes_per_sample(layout); }

// Relies on alpha being the only thing that makes the channel count even: grey with alpha has 2
// and RGBA has 4.
bool has_alpha(PixelLayout layout) {
    int channels = channel_count(layout);
    return channels == 2 || channels == 4;
}

std::string_view layout_name(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::L8: return "L8";
        case PixelLayout::La8: return "La8";
        case PixelLayout::Rgb8: return "Rgb8";
        case PixelLayout::Rgba8: return "Rgba8";
        case PixelLayout::L16: return "L16";
        case PixelLayout::La16: return "La16";
        case PixelLayout::Rgb16: return "Rgb16";
        case PixelLayout::Rgba16: return "Rgba16";
        case PixelLayout::Rgb32F: return "Rgb32F";
        case PixelLayout::Rgba32F: return "Rgba32F";
    }
    return "?";
}

// Keeps the channels and changes only the sample width, so Rgb32F becomes Rgb8 and La16 becomes
// La8.
PixelLayout eight_bit_layout(PixelLayout layout) {
    switch (channel_count(layout)) {
        case 1: return PixelLayout::L8;
        case 2: return PixelLayout::La8;
        case 3: return PixelLayout::Rgb8;
        default: return PixelLayout::Rgba8;
    }
}

// Zero bytes mean black, and fully transparent where the layout has alpha.
DynamicImage DynamicImage::blank(std::uint32_t width, std::uint32_t height, PixelLayout layout) {
    DynamicImage image{width, height, layout, {}};
    image.pixels.assign(image.pixel_count() * bytes_per_pixel(layout), 0);
    return image;
}

namespace {

// Takes a byte pointer and the sample size, 1, 2 or 4. The copies through memcpy avoid reading a
// wider type through a pointer that may not be aligned for it.
std::uint8_t sample_to_8bit(const std::uint8_t* sample, int size) {
    if (size == 1) return *sample;
    if (size == 2) {
        std::uint16_t v;
        std::memcpy(&v, sample, 2);
        // 65535 is 255 * 257, so dividing by 257 maps the full range exactly, and adding 128
        // rounds to the nearest: 32896 gives 33024 / 257 = 128, and 65535 gives 255.
        return static_cast<std::uint8_t>((std::uint32_t{v} + 128u) / 257u);
    }
    float f;
    std::memcpy(&f, sample, 4);
    // Written as a negated comparison because every comparison with NaN is false; `f <= 0` would
    // let NaN through to lround.
    if (!(f > 0.0f)) return 0;  // also NaN
    if (f >= 1.0f) return 255;
    // Only values strictly between 0 and 1 get here, so the result fits a byte: 0.5 gives 127.5,
    // which lround takes to 128.
    return static_cast<std::uint8_t>(std::lround(f * 255.0f));
}

}  // namespace

DynamicImage to_8bit(const DynamicImage& image) {
    const int size = bytes_per_sample(image.layout);
    if (size == 1) return image;
    DynamicImage out{image.width, image.height, eight_bit_layout(image.layout), {}};
    // Counts samples, not pixels: channel order does not change, so the buffer is converted as one
    // flat run.
    const std::size_t samples = image.pixels.size() / static_cast<std::size_t>(size);
    out.pixels.resize(samples);
    const std::uint8_t* in = image.pixels.data();
    for (std::size_t i = 0; i < samples; ++i) out.pixels[i] = sample_to_8bit(in + i * size, size);
    return out;
}

DynamicImage to_rgba8(const DynamicImage& image) {
    if (image.layout == PixelLayout::Rgba8) return image;
    // An 8-bit image is read where it stands; wider samples are brought to 8 bits first.
    std::optional<DynamicImage> narrowed;
    // Left empty for 8-bit input, because to_8bit would copy the whole image just to return it
    // unchanged.
    if (bytes_per_sample(image.layout) != 1) narrowed = to_8bit(image);
    const DynamicImage& eight = narrowed ? *narrowed : image;
    DynamicImage out{image.width, image.height, PixelLayout::Rgba8, {}};
    const std::size_t count = image.pixel_count();
    out.pixels.resize(count * 4);
    const std::uint8_t* in = eight.pixels.data();
    std::uint8_t* o = out.pixels.data();
    // One loop per layout, so that the compiler sees a plain copy in each (drawings of
    // 48 million pixels pass here).
    switch (channel_count(eight.layout)) {
        case 1:
            for (std::size_t i = 0; i < count; ++i, o += 4) {
                o[0] = o[1] = o[2] = in[i];
                o[3] = 255;
            }
            break;
        case 2:
            for (std::size_t i = 0; i < count; ++i, in += 2, o += 4) {
                o[0] = o[1] = o[2] = in[0];
                o[3] = in[1];
            }
            break;
        case 3:
            for (std::size_t i = 0; i < count; ++i, in += 3, o += 4) {
                o[0] = in[0];
                o[1] = in[1];
                o[2] = in[2];
                o[3] = 255;
            }
            break;
        // Four channels arrive here only from wider samples already narrowed above, as Rgba8 input
        // has returned at the top.
        default: std::memcpy(o, in, count * 4);
    }
    return out;
}

std::pair<std::uint32_t, std::uint32_t> fit_within(std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t max_width,
                                                   std::uint32_t max_height) {
    if (width == 0 || height == 0) return {width, height};  // nothing to fit
    // The smaller ratio makes both sides fit and keeps the proportions: 4000 by 3000 within 1000
    // by 1000 takes 0.25 and gives 1000 by 750. A ratio above 1 is not held back, so a small image
    // is enlarged.
    const double ratio = std::min(static_cast<double>(max_width) / width,
                                  static_cast<double>(max_height) / height);
    auto side = [&](std::uint32_t v) {
        double scaled = std::round(v * ratio);
        // The lower bound keeps a thin image from vanishing: 10000 by 10 within 100 by 100 has
        // ratio 0.01, and its height of 0.1 would round to 0. The upper bound keeps the cast
        // within 32 bits.
        return static_cast<std::uint32_t>(std::clamp(scaled, 1.0, 4294967295.0));
    };
    return {side(width), side(height)};
}

DynamicImage resize_nearest(const DynamicImage& image, std::uint32_t width, std::uint32_t height) {
    if (width == image.width && height == image.height) return image;
    DynamicImage out{width, height, image.layout, {}};
    const std::size_t bpp = static_cast<std::size_t>(bytes_per_pixel(image.layout));
    out.pixels.resize(out.pixel_count() * bpp);
    // An empty source has no pixel to pick, so the result stays zero filled; going on would also
    // wrap `image.width - 1`.
    if (image.width == 0 || image.height == 0) return out;
    // The source column under each target column's centre: floor((x + 0.5) * w / W).
    std::vector<std::size_t> columns(width);
    for (std::uint32_t x = 0; x < width; ++x) {
        // The formula is doubled to stay in whole numbers, and 64 bits keep the product from
        // overflowing. Going from 4 columns to 2 picks 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3; from 2 to
        // 4 it picks 0, 0, 1, 1.
        std::uint64_t sx = (2ull * x + 1) * image.width / (2ull * width);
        // Stored as byte offsets into a row, so the multiplication is done once a column rather
        // than once a pixel.
        columns[x] = static_cast<std::size_t>(std::min<std::uint64_t>(sx, image.width - 1)) * bpp;
    }
    const std::size_t in_row = image.row_bytes();
    const std::size_t out_row = out.row_bytes();
    for (std::uint32_t y = 0; y < height; ++y) {
        // Rows are chosen by the same centre rule as the columns.
        std::uint64_t sy = std::min<std::uint64_t>((2ull * y + 1) * image.height / (2ull * height),
                                                   image.height - 1);
        const std::uint8_t* src = image.pixels.data() + sy * in_row;
        std::uint8_t* dst = out.pixels.data() + y * out_row;
        // One-byte pixels are assigned directly, which spares a memcpy of variable length for each
        // pixel.
        if (bpp == 1) {
            for (std::uint32_t x = 0; x < width; ++x) dst[x] = src[columns[x]];
        } else {
            for (std::uint32_t x = 0; x < width; ++x) std::memcpy(dst + x * bpp, src + columns[x], bpp);
        }
    }
    return out;
}

}  // namespace lib_utils::image
