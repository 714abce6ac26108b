// A fast reader for the uncompressed BMP forms the stored drawings use (8-bit palette,
// 24-bit, 32-bit with byte-aligned channel masks); other BMP forms go to stb_image.
#include <cstring>

#include "lib_utils/image/decoders.hpp"

namespace lib_utils::image::detail {
namespace {

// Reads four bytes as a little-endian number, so 36 04 00 00 gives 1078. Nothing is bounds-checked
// here: the caller must know that at + 4 lies within the data.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | b[at + 1] << 8; }

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

}  // namespace

// An empty optional means the form is not handled here and another decoder may try; a Result
// inside it, image or error, is the final answer.
std::optional<Result<DynamicImage>> decode_bmp_fast(std::span<const std::uint8_t> b) {
    // 54 bytes cover the file header and a 40-byte info header, so the fixed fields read below,
    // which end at byte 34, are in range.
    if (b.size() < 14 + 40) return std::nullopt;
    const std::uint32_t offset = u32(b, 10);
    const std::uint32_t header = u32(b, 14);
    // Summed in 64 bits, since a header size near 2^32 would otherwise wrap and pass.
    if (header < 40 || 14ull + header > b.size()) return std::nullopt;
    const auto width = static_cast<std::int32_t>(u32(b, 18));
    const auto signed_height = static_cast<std::int32_t>(u32(b, 22));
    const std::uint32_t planes = u16(b, 26);
    const std::uint32_t bits = u16(b, 28);
    const std::uint32_t compression = u32(b, 30);
    // INT32_MIN is turned away because negating it below would overflow.
    if (width <= 0 || signed_height == 0 || signed_height == INT32_MIN || planes != 1) return std::nullopt;
    const bool top_down = signed_height < 0;
    const auto height = static_cast<std::uint32_t>(top_down ? -signed_height : signed_height);

    PixelLayout layout;
    if (bits == 24 && compression == kBiRgb) {
        layout = PixelLayout::Rgb8;
    } else if (bits == 32 && compression == kBiBitfields && header >= 56) {
        // These masks mean a pixel lies in the file as blue, green, red, alpha. A header of at
        // least 56 bytes reaches byte 70, the end of the alpha mask.
        if (u32(b, 54) != 0x00FF0000 || u32(b, 58) != 0x0000FF00 || u32(b, 62) != 0x000000FF) return std::nullopt;
        const std::uint32_t alpha_mask = u32(b, 66);
        if (alpha_mask != 0xFF000000 && alpha_mask != 0) return std::nullopt;
        layout = alpha_mask ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
    } else if (bits == 8 && compression == kBiRgb) {
        layout = PixelLayout::Rgb8;  // or grey, once the palette is seen
    } else {
        return std::nullopt;
    }

    // The palette (8-bit only): its entries as blue, green, red, unused.
    std::uint8_t palette[256][3] = {};
    bool grey = false;
    if (bits == 8) {
        const std::uint64_t start = 14ull + header;
        if (offset < start) return std::nullopt;
        // The entry count comes from the gap before the pixels: with a 40-byte header and pixels
        // at 1078, (1078 - 54) / 4 gives 256. An index past the entries finds the zeroed rest of
        // the table and comes out black.
        const std::uint64_t entries = std::min<std::uint64_t>((offset - start) / 4, 256);
        if (entries == 0 || start + entries * 4 > b.size()) return std::nullopt;
        grey = true;
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint8_t* e = b.data() + start + i * 4;
            palette[i][0] = e[2];
            palette[i][1] = e[1];
            palette[i][2] = e[0];
            // One coloured entry makes the image RGB, even if no pixel uses it.
            grey = grey && e[0] == e[1] && e[1] == e[2];
        }
        if (grey) layout = PixelLayout::L8;
    }

    if (auto fits = check_image_size(static_cast<std::uint32_t>(width), height, layout); !fits) {
        return Result<DynamicImage>(std::unexpected(fits.error()));
    }
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 gives
    // 12 bytes.
    const std::uint64_t row = ((std::uint64_t(width) * bits + 31) / 32) * 4;
    // The offset is compared first so that the subtraction cannot wrap.
    if (offset > b.size() || row * height > b.size() - offset) {
        return Result<DynamicImage>(fail("Format error decoding BMP: not enough image data"));
    }

    DynamicImage image = DynamicImage::blank(static_cast<std::uint32_t>(width), height, layout);
    const std::size_t out_row = image.row_bytes();
    for (std::uint32_t y = 0; y < height; ++y) {
        // A positive height stores the bottom row first: with 4 rows, output row 0 comes from file
        // row 3.
        const std::uint32_t file_row = top_down ? y : height - 1 - y;
        const std::uint8_t* src = b.data() + offset + file_row * row;
        std::uint8_t* dst = image.pixels.data() + std::size_t{y} * out_row;
        if (bits == 8) {
            if (grey) {
                for (std::int32_t x = 0; x < width; ++x) dst[x] = palette[src[x]][0];
            } else {
                for (std::int32_t x = 0; x < width; ++x, dst += 3) std::memcpy(dst, palette[src[x]], 3);
            }
        } else if (bits == 24) {
            for (std::int32_t x = 0; x < width; ++x, src += 3, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        } else if (layout == PixelLayout::Rgba8) {
            for (std::int32_t x = 0; x < width; ++x, src += 4, dst += 4) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = src[3];
            }
        } else {
            // No alpha mask was given, so the fourth byte is skipped.
            for (std::int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
    }
    return Result<DynamicImage>(std::move(image));
}

}  // namespace lib_utils::image::detail
