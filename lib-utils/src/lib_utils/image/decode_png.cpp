// PNG files of the common forms read with zlib: 8-bit grey, grey with alpha, RGB, RGBA
// and palette images, not interlaced, with or without a transparency chunk. The image
// data is inflated one row at a time straight into a row buffer, unfiltered in place
// and widened into the image, so that no copy of the whole inflated data is made.
//
// The pixels and the layout are those stb_image gives for the same file (a palette
// image becomes RGB, or RGBA with a transparency chunk; a grey or RGB image with a
// transparency chunk gains an alpha channel). Every other form (other bit depths,
// interlacing, unusual chunk orders, palette indices past the palette) and data that
// zlib refuses go to stb_image, so that such a file decodes as it always has.
// The checksums of the chunks the image is made of are checked: a damaged chunk is an
// error, as is image data that ends before the last row.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "lib_utils/image/decoders.hpp"

namespace lib_utils::image::detail {
namespace {

constexpr std::size_t kPngSignatureSize = 8;
// The largest side stb_image accepts; larger images are left to its own refusal.
constexpr std::uint32_t kPngLargestSide = std::uint32_t{1} << 24;

std::uint32_t png_be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

bool png_chunk_is(const std::uint8_t* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

struct PngImageData {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// What the chunks say about the image, for the forms this reader takes.
struct PngFacts {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int color_type = 0;
    int filter_channels = 0;  // bytes a pixel in the filtered rows
    // RGBA entries; `palette_size` of them were given.
    std::array<std::uint8_t, 1024> palette{};
    std::uint32_t palette_size = 0;
    bool palette_alpha = false;  // a transparency chunk for a palette image
    bool key_colour = false;     // a transparency chunk for a grey or RGB image
    std::array<std::uint8_t, 3> key{};
    std::vector<PngImageData> image_data;

    bool is_palette() const { return color_type == 3; }
    int out_channels() const {
        if (is_palette()) return palette_alpha ? 4 : 3;
        return filter_channels + (key_colour ? 1 : 0);
    }
};

// Walks the chunks up to IEND. An error for a damaged or cut-off file; nothing for a
// file this reader leaves to stb_image.
Result<std::optional<PngFacts>> walk_png_chunks(std::span<const std::uint8_t> bytes) {
    PngFacts facts;
    bool seen_header = false;
    bool seen_palette = false;
    bool seen_transparency = false;
    std::size_t at = kPngSignatureSize;
    for (;;) {
        if (bytes.size() - at < 12) return fail("Format error decoding PNG: the file ends before its last chunk");
        const std::uint32_t length = png_be32(bytes.data() + at);
        const std::uint8_t* type = bytes.data() + at + 4;
        const std::uint8_t* data = type + 4;
        if (length > bytes.size() - at - 12) {
            return fail("Format error decoding PNG: a chunk runs past the end of the file");
        }
        const bool header = png_chunk_is(type, "IHDR");
        const bool palette = png_chunk_is(type, "PLTE");
        const bool transparency = png_chunk_is(type, "tRNS");
        const bool image_data = png_chunk_is(type, "IDAT");
        const bool end = png_chunk_is(type, "IEND");
        if (header || palette || transparency || image_data || end) {
            const auto sum = crc32(crc32(0L, type, 4), data, static_cast<uInt>(length));
            if (sum != png_be32(data + length)) {
                return fail("Format error decoding PNG: the {} chunk is damaged (its checksum does not match)",
                            std::string_view(reinterpret_cast<const char*>(type), 4));
            }
        }
        if (!seen_header && !header) return std::optional<PngFacts>{};
        if (header) {
            if (seen_header || length != 13) return std::optional<PngFacts>{};
            seen_header = true;
            facts.width = png_be32(data);
            facts.height = png_be32(data + 4);
            const int depth = data[8];
            facts.color_type = data[9];
            const bool plain = data[10] == 0 && data[11] == 0 && data[12] == 0;  // deflate, filters, no interlace
            if (depth != 8 || !plain || facts.width == 0 || facts.height == 0 || facts.width > kPngLargestSide ||
                facts.height > kPngLargestSide) {
                return std::optional<PngFacts>{};
            }
            switch (facts.color_type) {
                case 0: facts.filter_channels = 1; break;
                case 2: facts.filter_channels = 3; break;
                case 3: facts.filter_channels = 1; break;
                case 4: facts.filter_channels = 2; break;
                case 6: facts.filter_channels = 4; break;
                default: return std::optional<PngFacts>{};
            }
            const std::uint32_t counted = facts.is_palette() ? 4 : static_cast<std::uint32_t>(facts.filter_channels);
            if ((std::uint32_t{1} << 30) / facts.width / counted < facts.height) return std::optional<PngFacts>{};
        } else if (palette) {
            if (seen_palette || !facts.image_data.empty() || length % 3 != 0 || length > 768) {
                return std::optional<PngFacts>{};
            }
            seen_palette = true;
            facts.palette_size = length / 3;
            for (std::uint32_t i = 0; i < facts.palette_size; ++i) {
                facts.palette[i * 4 + 0] = data[i * 3 + 0];
                facts.palette[i * 4 + 1] = data[i * 3 + 1];
                facts.palette[i * 4 + 2] = data[i * 3 + 2];
                facts.palette[i * 4 + 3] = 255;
            }
        } else if (transparency) {
            if (seen_transparency || !facts.image_data.empty()) return std::optional<PngFacts>{};
            seen_transparency = true;
            if (facts.is_palette()) {
                if (facts.palette_size == 0 || length > facts.palette_size) return std::optional<PngFacts>{};
                facts.palette_alpha = true;
                for (std::uint32_t i = 0; i < length; ++i) facts.palette[i * 4 + 3] = data[i];
            } else {
                if (facts.color_type == 4 || facts.color_type == 6) return std::optional<PngFacts>{};
                if (length != static_cast<std::uint32_t>(facts.filter_channels) * 2) return std::optional<PngFacts>{};
                facts.key_colour = true;
                // 16-bit values; an 8-bit image compares with their low byte.
                for (int k = 0; k < facts.filter_channels; ++k) facts.key[k] = data[k * 2 + 1];
            }
        } else if (image_data) {
            if (facts.is_palette() && facts.palette_size == 0) return std::optional<PngFacts>{};
            if (length > 0) facts.image_data.push_back(PngImageData{data, length});
        } else if (end) {
            if (facts.image_data.empty()) return std::optional<PngFacts>{};
            return std::optional<PngFacts>{std::move(facts)};
        } else if ((type[0] & 0x20) == 0) {
            return std::optional<PngFacts>{};  // a critical chunk this reader does not know
        }
        at += 12 + std::size_t{length};
    }
}

std::uint8_t png_paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

// Undoes a row's filter: `raw` (the filtered bytes), `prior` (the row above, unfiltered,
// zeros for the first row) into `cur`; `n` bytes of `Bpp` bytes a pixel.
template <std::size_t Bpp>
void png_unfilter(int filter, const std::uint8_t* raw, const std::uint8_t* prior, std::uint8_t* cur, std::size_t n) {
    switch (filter) {
        case 0: std::memcpy(cur, raw, n); break;
        case 1:
            for (std::size_t k = 0; k < Bpp; ++k) cur[k] = raw[k];
            for (std::size_t k = Bpp; k < n; ++k) cur[k] = static_cast<std::uint8_t>(raw[k] + cur[k - Bpp]);
            break;
        case 2:
            for (std::size_t k = 0; k < n; ++k) cur[k] = static_cast<std::uint8_t>(raw[k] + prior[k]);
            break;
        case 3:
            for (std::size_t k = 0; k < Bpp; ++k) cur[k] = static_cast<std::uint8_t>(raw[k] + (prior[k] >> 1));
            for (std::size_t k = Bpp; k < n; ++k) {
                cur[k] = static_cast<std::uint8_t>(raw[k] + ((prior[k] + cur[k - Bpp]) >> 1));
            }
            break;
        default:
            for (std::size_t k = 0; k < Bpp; ++k) cur[k] = static_cast<std::uint8_t>(raw[k] + prior[k]);
            for (std::size_t k = Bpp; k < n; ++k) {
                cur[k] = static_cast<std::uint8_t>(raw[k] + png_paeth(cur[k - Bpp], prior[k], prior[k - Bpp]));
            }
            break;
    }
}

void png_unfilter_row(int bpp, int filter, const std::uint8_t* raw, const std::uint8_t* prior, std::uint8_t* cur,
                      std::size_t n) {
    switch (bpp) {
        case 1: png_unfilter<1>(filter, raw, prior, cur, n); break;
        case 2: png_unfilter<2>(filter, raw, prior, cur, n); break;
        case 3: png_unfilter<3>(filter, raw, prior, cur, n); break;
        default: png_unfilter<4>(filter, raw, prior, cur, n); break;
    }
}

// Widens one unfiltered row into the image's row. False when a palette index lies past
// the palette.
bool png_expand_row(const PngFacts& facts, const std::uint8_t* in, std::uint8_t* out) {
    const std::uint32_t width = facts.width;
    if (facts.is_palette()) {
        std::uint8_t largest = 0;
        if (facts.palette_alpha) {
            for (std::uint32_t x = 0; x < width; ++x, out += 4) {
                largest = std::max(largest, in[x]);
                std::memcpy(out, facts.palette.data() + std::size_t{in[x]} * 4, 4);
            }
        } else {
            for (std::uint32_t x = 0; x < width; ++x, out += 3) {
                largest = std::max(largest, in[x]);
                const std::uint8_t* entry = facts.palette.data() + std::size_t{in[x]} * 4;
                out[0] = entry[0];
                out[1] = entry[1];
                out[2] = entry[2];
            }
        }
        return largest < facts.palette_size;
    }
    if (facts.filter_channels == 1) {
        for (std::uint32_t x = 0; x < width; ++x, out += 2) {
            out[0] = in[x];
            out[1] = in[x] == facts.key[0] ? 0 : 255;
        }
    } else {
        for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = in[0] == facts.key[0] && in[1] == facts.key[1] && in[2] == facts.key[2] ? 0 : 255;
        }
    }
    return true;
}

// The image data of all IDAT chunks as one zlib stream, fed to an inflater.
class PngInflater {
public:
    explicit PngInflater(const std::vector<PngImageData>& parts) : parts_(parts) {}
    ~PngInflater() {
        if (started_) inflateEnd(&stream_);
    }
    PngInflater(const PngInflater&) = delete;
    PngInflater& operator=(const PngInflater&) = delete;

    enum class Outcome { Filled, Ended, NoMoreData, Refused, OutOfMemory };

    // Reads the zlib header (refused: not one stb_image takes) and starts inflating.
    Outcome start() {
        std::array<std::uint8_t, 2> header{};
        for (std::uint8_t& byte : header) {
            while (part_ < parts_.size() && offset_ == parts_[part_].size) {
                ++part_;
                offset_ = 0;
            }
            if (part_ == parts_.size()) return Outcome::NoMoreData;
            byte = parts_[part_].data[offset_++];
        }
        const bool deflate = (header[0] & 15) == 8 && (header[0] * 256 + header[1]) % 31 == 0;
        if (!deflate || (header[1] & 32) != 0) return Outcome::Refused;
        // The raw stream: the trailing checksum is covered by the chunks' own.
        const int status = inflateInit2(&stream_, -MAX_WBITS);
        if (status == Z_MEM_ERROR) return Outcome::OutOfMemory;
        if (status != Z_OK) return Outcome::Refused;
        started_ = true;
        return Outcome::Filled;
    }

    // Fills `out` whole (Filled), or says why it could not.
    Outcome fill(std::uint8_t* out, std::size_t size) {
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(size);
        while (stream_.avail_out > 0) {
            if (stream_.avail_in == 0) {
                if (part_ == parts_.size()) return Outcome::NoMoreData;
                stream_.next_in = const_cast<Bytef*>(parts_[part_].data + offset_);
                stream_.avail_in = parts_[part_].size - static_cast<uInt>(offset_);
                ++part_;
                offset_ = 0;
            }
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                ended_ = true;
                return stream_.avail_out == 0 ? Outcome::Filled : Outcome::Ended;
            }
            if (status == Z_MEM_ERROR) return Outcome::OutOfMemory;
            if (status == Z_BUF_ERROR && stream_.avail_in == 0) continue;  // the next chunk's data
            if (status != Z_OK) return Outcome::Refused;
        }
        return Outcome::Filled;
    }

    // Inflates what follows the last row to the stream's end, through `scratch`.
    Outcome finish(std::vector<std::uint8_t>& scratch) {
        while (!ended_) {
            const Outcome got = fill(scratch.data(), scratch.size());
            if (got != Outcome::Filled && got != Outcome::Ended) return got;
        }
        return Outcome::Ended;
    }

private:
    const std::vector<PngImageData>& parts_;
    std::size_t part_ = 0;
    std::size_t offset_ = 0;
    z_stream stream_{};
    bool started_ = false;
    bool ended_ = false;
};

PixelLayout png_layout(int channels) {
    switch (channels) {
        case 1: return PixelLayout::L8;
        case 2: return PixelLayout::La8;
        case 3: return PixelLayout::Rgb8;
        default: return PixelLayout::Rgba8;
    }
}

}  // namespace

std::optional<Result<DynamicImage>> decode_png_fast(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kPngSignatureSize) return std::nullopt;
    if (auto fits = check_png_header_size(bytes); !fits) return std::unexpected(fits.error());
    Result<std::optional<PngFacts>> walked = walk_png_chunks(bytes);
    if (!walked) return std::unexpected(std::move(walked).error());
    if (!*walked) return std::nullopt;
    const PngFacts& facts = **walked;

    const int bpp = facts.filter_channels;
    const int out_channels = facts.out_channels();
    const std::size_t stride = std::size_t{facts.width} * static_cast<std::size_t>(bpp);
    const std::size_t out_stride = std::size_t{facts.width} * static_cast<std::size_t>(out_channels);
    if (stride + 1 > UINT_MAX) return std::nullopt;

    PngInflater inflater(facts.image_data);
    using Outcome = PngInflater::Outcome;
    // A refusal hands the file to stb_image; the rest are this reader's own errors.
    auto answer = [&](Outcome got, std::uint32_t rows) -> std::optional<Result<DynamicImage>> {
        if (got == Outcome::Refused) return std::nullopt;
        if (got == Outcome::OutOfMemory) return fail("Not enough memory to decode the PNG image");
        if (rows == facts.height) return fail("Format error decoding PNG: the image data is cut off after the last row");
        return fail("Format error decoding PNG: the image data ends after {} of its {} rows", rows, facts.height);
    };
    if (const Outcome started = inflater.start(); started != Outcome::Filled) return answer(started, 0);

    DynamicImage image{facts.width, facts.height, png_layout(out_channels), {}};
    image.pixels.resize(out_stride * facts.height);
    const bool widened = out_channels != bpp;
    std::vector<std::uint8_t> raw(stride + 1);
    // The unfiltered rows of a widened image (this one and the one above); others are
    // unfiltered straight into the image.
    std::vector<std::uint8_t> rows(widened ? 2 * stride : 0);
    const std::vector<std::uint8_t> zeros(stride, 0);
    for (std::uint32_t y = 0; y < facts.height; ++y) {
        if (const Outcome got = inflater.fill(raw.data(), raw.size()); got != Outcome::Filled) return answer(got, y);
        const int filter = raw[0];
        if (filter > 4) return fail("Format error decoding PNG: row {} has the unknown filter type {}", y, filter);
        std::uint8_t* out_row = image.pixels.data() + out_stride * y;
        if (!widened) {
            const std::uint8_t* prior = y == 0 ? zeros.data() : out_row - out_stride;
            png_unfilter_row(bpp, filter, raw.data() + 1, prior, out_row, stride);
            continue;
        }
        std::uint8_t* cur = rows.data() + (y % 2) * stride;
        const std::uint8_t* prior = y == 0 ? zeros.data() : rows.data() + ((y + 1) % 2) * stride;
        png_unfilter_row(bpp, filter, raw.data() + 1, prior, cur, stride);
        if (!png_expand_row(facts, cur, out_row)) return std::nullopt;  // stb_image's own answer
    }
    if (const Outcome got = inflater.finish(raw); got != Outcome::Ended) return answer(got, facts.height);
    return image;
}

}  // namespace lib_utils::image::detail
