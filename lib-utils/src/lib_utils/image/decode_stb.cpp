// PNG, JPEG, GIF and BMP through stb_image (the implementation lives in libstb).
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <stb_image.h>

#include "lib_utils/image/decoders.hpp"

namespace lib_utils::image::detail {
namespace {

// The caller must make sure that `at + 4` does not pass the end, as the span is not bounds
// checked. Each byte is widened before the shift so that a top byte of 128 or more does not shift
// into the sign bit of an int.
std::uint32_t read_u32le(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// True when a BMP file holds palette indices (at most 8 bits a pixel) into a palette
// of grey colours only: such a file decodes as grey.
bool is_grey_palette_bmp(std::span<const std::uint8_t> b) {
    // The 14-byte file header and the smallest accepted info header, 40 bytes, make 54 bytes, so
    // the fixed reads below, up to byte 29, stay inside the file.
    if (b.size() < 14 + 40) return false;
    const std::uint32_t offset = read_u32le(b, 10);
    const std::uint32_t header = read_u32le(b, 14);
    // The sum is taken in 64 bits: a header length near 2^32 would wrap in 32 bits and pass the
    // test.
    if (header < 40 || 14ull + header > b.size()) return false;
    const unsigned bits = b[28] | (b[29] << 8);
    if (bits > 8) return false;
    const std::uint64_t start = 14ull + header;
    if (offset < start) return false;
    // The palette fills the gap between the headers and the pixels, four bytes an entry. With a
    // 40-byte header and pixels at 1078, the gap is 1078 - 54 = 1024 bytes, so 256 entries; a
    // wider gap is capped there, since 8-bit indices reach no further.
    const std::uint64_t entries = std::min<std::uint64_t>((offset - start) / 4, 256);
    if (entries == 0 || start + entries * 4 > b.size()) return false;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint8_t* e = b.data() + start + i * 4;  // blue, green, red, unused
        if (e[0] != e[1] || e[1] != e[2]) return false;
    }
    return true;
}

std::uint32_t read_u32be(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
           std::uint32_t{b[at + 3]};
}

// The default case stands for four channels.
PixelLayout layout_for(int channels, bool sixteen) {
    switch (channels) {
        case 1: return sixteen ? PixelLayout::L16 : PixelLayout::L8;
        case 2: return sixteen ? PixelLayout::La16 : PixelLayout::La8;
        case 3: return sixteen ? PixelLayout::Rgb16 : PixelLayout::Rgb8;
        default: return sixteen ? PixelLayout::Rgba16 : PixelLayout::Rgba8;
    }
}

struct StbFree {
    void operator()(void* p) const { stbi_image_free(p); }
};

}  // namespace

// Reads the fields at their fixed places: 8 signature bytes, then the chunk length, the chunk type
// at 12, and the width, height, depth and colour type from 16 to 25. Data too short or without
// IHDR there passes as ok and is left for the decoder to judge.
Status check_png_header_size(std::span<const std::uint8_t> b) {
    if (b.size() < 26 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return ok();
    const std::uint32_t width = read_u32be(b, 16);
    const std::uint32_t height = read_u32be(b, 20);
    const int depth = b[24];
    // Bit 2 means colour and bit 4 means alpha, so type 0 counts 1 channel, type 2 counts 3, type
    // 4 counts 2 and type 6 counts 4.
    const int color = b[25];
    // A palette image may become RGBA (with a transparency chunk): count it as such.
    const int channels = color == 3 ? 4 : (color & 2 ? 3 : 1) + (color & 4 ? 1 : 0);
    return check_image_size(width, height, layout_for(channels, depth == 16));
}

Result<DynamicImage> decode_stb(std::span<const std::uint8_t> bytes, ImageFormat format) {
    const std::string_view name = format_name(format);
    // stb takes the length as an int, so a longer file has to be refused before the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return fail("Format error decoding {}: the file is too large", name);
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    if (format == ImageFormat::Png) {
        if (auto fits = check_png_header_size(bytes); !fits) return std::unexpected(fits.error());
    }
    if (format == ImageFormat::Jpeg) {
        if (auto scans = check_jpeg_scans(bytes); !scans) return std::unexpected(scans.error());
    }
    int width = 0, height = 0, channels = 0;
    // This reads only the header, which lets the size be checked before stb allocates and decodes
    // the pixels.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        return fail("Format error decoding {}: {}", name, stbi_failure_reason());
    }
    // A BMP file stored top-down gives its height negative: its rows are as many.
    const std::uint32_t rows =
        height < 0 ? 0u - static_cast<std::uint32_t>(height) : static_cast<std::uint32_t>(height);
    const bool sixteen = format == ImageFormat::Png && stbi_is_16_bit_from_memory(data, length);
    // GIF frames always decode with four channels.
    if (format == ImageFormat::Gif) channels = 4;
    if (auto fits = check_image_size(static_cast<std::uint32_t>(width), rows, layout_for(channels, sixteen));
        !fits) {
        return std::unexpected(fits.error());
    }

    // Held as void because the 8-bit and 16-bit loaders return different pointer types. The
    // deleter frees stb's buffer on each way out, also when growing the image's own vector throws.
    std::unique_ptr<void, StbFree> pixels;
    if (sixteen) {
        // The last argument, 0, keeps the channel count of the file. The load writes width, height
        // and channels again, and the image below is built from these values, not from those of
        // the header.
        pixels.reset(stbi_load_16_from_memory(data, length, &width, &height, &channels, 0));
    } else {
        pixels.reset(stbi_load_from_memory(data, length, &width, &height, &channels, 0));
    }
    if (!pixels) return fail("Format error decoding {}: {}", name, stbi_failure_reason());

    DynamicImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                       layout_for(channels, sixteen), {}};
    const std::size_t size = image.pixel_count() * bytes_per_pixel(image.layout);
    const auto* first = static_cast<const std::uint8_t*>(pixels.get());
    // stb expands palette indices to RGB. With a grey palette the three bytes of a pixel are
    // equal, so keeping the first of each three loses nothing.
    if (format == ImageFormat::Bmp && channels == 3 && is_grey_palette_bmp(bytes)) {
        image.layout = PixelLayout::L8;
        image.pixels.resize(image.pixel_count());
        for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = first[i * 3];
        return image;
    }
    image.pixels.assign(first, first + size);
    return image;
}

}  // namespace lib_utils::image::detail
