/*
 * Turns an image in memory into the bytes of a complete BMP file. The dimensions and the buffer
 * length are checked first, wider samples are reduced to 8 bits, and the channel count then picks
 * bit depth, header size and palette. The total size is worked out before anything is written,
 * because the file header states it. Headers, palette and rows are appended in file order to one
 * buffer, which the integer writer shares by reference.
 */
#include "lib_utils/image/bmp.hpp"

#include <cstring>

namespace lib_utils::image {
namespace {

// Appends integers lowest byte first, as BMP requires, whatever the machine's own byte order. It
// holds only a reference, so the buffer must outlive it and may also be appended to directly in
// between.
class Out {
public:
    explicit Out(Bytes& bytes) : bytes_(bytes) {}
    void u16(std::uint32_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

private:
    Bytes& bytes_;
};

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kSrgb = 0x73524742;  // 'sRGB'
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

}  // namespace

Result<Bytes> encode_bmp(const DynamicImage& source) {
    if (source.width == 0 || source.height == 0) {
        return fail("The image has no pixels: {}x{}", source.width, source.height);
    }
    // Width and height are signed 32-bit fields in the header, and a negative height would mean
    // top-down rows.
    if (source.width > 0x7FFFFFFF || source.height > 0x7FFFFFFF) {
        return fail("The image is too large for a BMP file: {}x{}", source.width, source.height);
    }
    // The row loop at the end copies through raw pointers without bounds checks, so it relies on
    // this match.
    if (source.pixels.size() != source.pixel_count() * bytes_per_pixel(source.layout)) {
        return fail("The image's pixel buffer holds {} bytes, not the {} of a {}x{} {} image",
                    source.pixels.size(), source.pixel_count() * bytes_per_pixel(source.layout),
                    source.width, source.height, layout_name(source.layout));
    }
    // Declared outside the branch because the reference below may be bound to it; an image that is
    // already 8-bit is used in place, without a copy.
    DynamicImage converted;
    if (bytes_per_sample(source.layout) != 1) converted = to_8bit(source);
    const DynamicImage& image = bytes_per_sample(source.layout) != 1 ? converted : source;
    const int channels = channel_count(image.layout);
    const bool grey = channels == 1;
    const bool with_alpha = channels == 2 || channels == 4;
    const std::uint32_t bits = grey ? 8 : with_alpha ? 32 : 24;
    // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words,
    // so 12 bytes, of which 9 hold pixels.
    const std::uint64_t row = ((std::uint64_t{image.width} * bits + 31) / 32) * 4;
    const std::uint32_t header = with_alpha ? kV4HeaderSize : kInfoHeaderSize;
    const std::uint32_t palette = grey ? 256 * 4 : 0;
    // Gives 14 + 40 + 1024 = 1078 for grey, 54 for RGB and 122 with alpha.
    const std::uint64_t offset = kFileHeaderSize + header + palette;
    const std::uint64_t data_size = row * image.height;
    // The file size is stored in 32 bits; the sum is kept in 64 so that it can be compared before
    // it is narrowed.
    if (offset + data_size > 0xFFFFFFFFull) {
        return fail("The image is too large for a BMP file: {}x{}", image.width, image.height);
    }

    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(offset + data_size));
    Out out(bytes);
    // File header.
    bytes.push_back('B');
    bytes.push_back('M');
    out.u32(static_cast<std::uint32_t>(offset + data_size));
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(offset));
    // Information header; a positive height means bottom-up rows.
    out.u32(header);
    out.u32(image.width);
    out.u32(image.height);
    out.u16(1);
    out.u16(bits);
    out.u32(with_alpha ? kBiBitfields : kBiRgb);
    out.u32(static_cast<std::uint32_t>(data_size));
    out.u32(kPixelsPerMetre);
    out.u32(kPixelsPerMetre);
    out.u32(grey ? 256 : 0);
    out.u32(0);
    // Completes the longer header: four masks, the colour space and twelve zero words are 17 × 4 =
    // 68 bytes on top of the 40 already written, 108 in all.
    if (with_alpha) {
        out.u32(0x00FF0000);  // red mask
        out.u32(0x0000FF00);  // green mask
        out.u32(0x000000FF);  // blue mask
        out.u32(0xFF000000);  // alpha mask
        out.u32(kSrgb);
        for (int i = 0; i < 12; ++i) out.u32(0);  // end points and gamma, unused for sRGB
    }
    if (grey) {
        // Entry i is the grey i, so a grey sample serves unchanged as its palette index. The
        // fourth byte of an entry is reserved.
        for (std::uint32_t i = 0; i < 256; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(i));
            bytes.push_back(static_cast<std::uint8_t>(i));
            bytes.push_back(static_cast<std::uint8_t>(i));
            bytes.push_back(0);
        }
    }

    const std::size_t in_row = image.row_bytes();
    const std::size_t start = bytes.size();
    // The zero fill also supplies the padding at the end of each row, which the loop below never
    // writes.
    bytes.resize(start + static_cast<std::size_t>(data_size), 0);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // Flips the image: with height 3, y = 0, 1, 2 read source rows 2, 1, 0. Source rows lie
        // `in_row` bytes apart, output rows the padded `row`.
        const std::uint8_t* src = image.pixels.data() + std::size_t{image.height - 1 - y} * in_row;
        std::uint8_t* dst = bytes.data() + start + std::size_t{y} * row;
        switch (channels) {
            case 1: std::memcpy(dst, src, image.width); break;
            case 2:
                for (std::uint32_t x = 0; x < image.width; ++x, src += 2, dst += 4) {
                    dst[0] = dst[1] = dst[2] = src[0];
                    dst[3] = src[1];
                }
                break;
            case 3:
                for (std::uint32_t x = 0; x < image.width; ++x, src += 3, dst += 3) {
                    // BMP stores blue first, so red and blue change places.
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                }
                break;
            default:
                for (std::uint32_t x = 0; x < image.width; ++x, src += 4, dst += 4) {
                    // Matches the masks in the header: read as a little-endian word, byte 2 falls
                    // under the red mask 0x00FF0000 and byte 3 under the alpha mask.
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                    dst[3] = src[3];
                }
        }
    }
    return bytes;
}

}  // namespace lib_utils::image
