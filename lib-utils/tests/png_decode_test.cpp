// The PNG reader of the common 8-bit forms against stb_image on the same files: the
// same pixels and layout for every colour type and filter, stb_image's answer for the
// forms the reader leaves to it, and errors (never a crash) for damaged files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stb_image.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

#include "image_samples.hpp"
#include "lib_utils/image/decode.hpp"
#include "lib_utils/image/decoders.hpp"

namespace png_decode_test {

using lib_utils::Bytes;
using lib_utils::image::DynamicImage;
using lib_utils::image::PixelLayout;
using lib_utils::image::decode_image;
using lib_utils::image::detail::decode_png_fast;

namespace {

// A PNG written sample by sample: the filter of each row chosen by the test.
struct PngLayout {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int color_type = 0;
    // Goes into the header and nowhere else: filtered_rows takes one byte per sample whatever this
    // says, so a 16-bit test has to build its own rows.
    int depth = 8;
    // A header flag too. The rows are not rearranged into interlacing passes, so setting it gives
    // a valid file for a 1 x 1 image, whose single pixel is the whole first pass.
    int interlace = 0;
    Bytes samples{};           // the unfiltered rows (palette indices for palette images)
    int first_filter = 0;      // row y uses filter (first_filter + y) % 5
    Bytes palette{};           // RGB triples
    std::optional<Bytes> transparency{};
    std::size_t image_chunk_size = 0;  // the zlib stream split into IDAT chunks of this size (0: one)
    bool text_chunks = false;  // ancillary chunks before and between the IDAT chunks
};

// Also the bytes per pixel at depth 8, and so the distance from a byte to its left neighbour. Grey
// and palette images both take the default of 1.
int filter_channels(int color_type) {
    switch (color_type) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

// Ties go to a, then b, then c, and a decoder must break them alike. With a = 110, b = 80, c =
// 100, p is 90 and the distances are 20, 10 and 10, so the tie between b and c gives 80.
std::uint8_t paeth_predictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// The filtered rows, each after its filter type byte.
Bytes filtered_rows(const PngLayout& layout) {
    const std::size_t bpp = static_cast<std::size_t>(filter_channels(layout.color_type));
    const std::size_t stride = layout.width * bpp;
    Bytes out;
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        const int filter = (layout.first_filter + static_cast<int>(y)) % 5;
        out.push_back(static_cast<std::uint8_t>(filter));
        const std::uint8_t* row = layout.samples.data() + y * stride;
        for (std::size_t k = 0; k < stride; ++k) {
            // Neighbours outside the image count as 0. They are read from the unfiltered samples,
            // which are what a decoder has already rebuilt when it reaches this byte.
            const int a = k >= bpp ? row[k - bpp] : 0;
            const int b = y > 0 ? row[k - stride] : 0;
            const int c = y > 0 && k >= bpp ? row[k - stride - bpp] : 0;
            int predicted = 0;
            switch (filter) {
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                // The sum is halved before it is cut to a byte: 200 and 100 predict 150, whereas a
                // sum wrapped at 256 would give 22.
                case 3: predicted = (a + b) / 2; break;
                case 4: predicted = paeth_predictor(a, b, c); break;
                default: break;
            }
            // The difference wraps modulo 256, and the decoder's addition wraps back: sample 5
            // with prediction 250 is stored as 11, and 250 + 11 = 261 is 5 again.
            out.push_back(static_cast<std::uint8_t>(row[k] - predicted));
        }
    }
    return out;
}

Bytes zlib_stream(const Bytes& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    packed.resize(size);
    return packed;
}

// The header comes from layout and the image data from stream, and nothing here compares them. The
// damage tests rely on that to pair a header with data that does not fit it.
Bytes png_around(const PngLayout& layout, const Bytes& stream) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    samples::put_be32(ihdr, layout.width);
    samples::put_be32(ihdr, layout.height);
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(layout.depth), static_cast<std::uint8_t>(layout.color_type), 0, 0,
                             static_cast<std::uint8_t>(layout.interlace)});
    samples::png_chunk(out, "IHDR", ihdr);
    if (layout.text_chunks) samples::png_chunk(out, "tEXt", {'T', 'i', 't', 'l', 'e', 0, 'p'});
    if (!layout.palette.empty()) samples::png_chunk(out, "PLTE", layout.palette);
    if (layout.transparency) samples::png_chunk(out, "tRNS", *layout.transparency);
    // A stream of 12 bytes with a chunk size of 5 becomes chunks of 5, 5 and 2. An empty stream
    // makes part 0, but then the loop does not run and no IDAT is written.
    const std::size_t part = layout.image_chunk_size == 0 ? stream.size() : layout.image_chunk_size;
    for (std::size_t at = 0; at < stream.size(); at += part) {
        const auto end = stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + part));
        samples::png_chunk(out, "IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at), end));
        // The lower-case first letter marks the chunk as one a decoder may skip. It follows each
        // IDAT, so a reader that stopped collecting at the first other chunk would lose the rest
        // of the stream.
        if (layout.text_chunks) samples::png_chunk(out, "zzZz", {1, 2, 3});
    }
    samples::png_chunk(out, "IEND", {});
    return out;
}

Bytes make_png(const PngLayout& layout) { return png_around(layout, zlib_stream(filtered_rows(layout))); }

// Samples that reach every branch of the predictors: a deterministic noise, half of it
// from four close values (ties between the Paeth predictor's distances) and wrapping
// sums near 255.
Bytes noise(std::size_t count, std::uint32_t seed) {
    Bytes out(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top bit picks the kind of sample. Set, bits 20 and 21 choose 100, 110, 120 or 130;
        // clear, the shift by 23 leaves eight bits, a value from 0 to 255.
        out[i] = (state >> 31) != 0 ? static_cast<std::uint8_t>(100 + (state >> 20) % 4 * 10)
                                    : static_cast<std::uint8_t>(state >> 23);
    }
    return out;
}

// stb_image's reading of the same file.
std::optional<DynamicImage> stb_reference(const Bytes& file) {
    int width = 0, height = 0, channels = 0;
    // The last argument 0 asks for the file's own channel count instead of a conversion, so the
    // comparison covers the layout as well as the pixels.
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 0);
    if (pixels == nullptr) return std::nullopt;
    const PixelLayout layouts[] = {PixelLayout::L8, PixelLayout::La8, PixelLayout::Rgb8, PixelLayout::Rgba8};
    // Channel counts 1 to 4 index the table from 0, so 3 gives Rgb8. The pixels are copied here,
    // before stb_image's buffer is freed.
    DynamicImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), layouts[channels - 1],
                       Bytes(pixels, pixels + std::size_t(width) * height * channels)};
    stbi_image_free(pixels);
    return image;
}

std::string decode_error(const Bytes& file) {
    auto result = decode_image(file);
    return result ? std::string("(decoded)") : result.error().what();
}

// The offset of the first chunk of `type`.
std::size_t chunk_at(const Bytes& file, const char* type) {
    // Chunks start after the 8-byte signature. The result points at the chunk's length field, with
    // the type 4 bytes and the data 8 bytes further on; without a match it is the file size.
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::uint32_t length = std::uint32_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        if (std::memcmp(file.data() + at + 4, type, 4) == 0) return at;
        at += 12 + length;
    }
    return file.size();
}

}  // namespace

// Runs each case with all five filters in turn on the first row, where there is no row above, and
// so shifts the filters of the later rows too.
TEST(PngReader, DecodesEveryEightBitFormAsStbImageDoes) {
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        int color_type;
        Bytes palette;
        std::optional<Bytes> transparency;
        std::size_t image_chunk_size = 0;
        bool text_chunks = false;
    };
    Bytes palette;
    for (int i = 0; i < 200; ++i) palette.insert(palette.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    const Case cases[] = {
        {"grey", 7, 6, 0, {}, std::nullopt},
        {"grey 1 x 1", 1, 1, 0, {}, std::nullopt},
        {"grey with a key colour", 9, 5, 0, {}, Bytes{0x01, 0x00}},  // low byte 0: value 0 clear
        {"grey and alpha", 5, 7, 4, {}, std::nullopt},
        {"RGB, odd width", 13, 6, 2, {}, std::nullopt},
        {"RGB 1 x 1", 1, 1, 2, {}, std::nullopt},
        {"RGB with a key colour", 11, 5, 2, {}, Bytes{0, 0, 0, 0, 0, 0}},
        {"RGBA", 6, 6, 6, {}, std::nullopt},
        {"RGBA 1 x 1", 1, 1, 6, {}, std::nullopt},
        {"palette", 15, 6, 3, palette, std::nullopt},
        {"palette with partial alpha", 15, 6, 3, palette, Bytes{0, 40, 80, 120, 160}},
        {"palette 1 x 1 with alpha", 1, 1, 3, palette, Bytes{7}},
        {"RGB in one-byte IDAT chunks among others", 7, 5, 2, {}, std::nullopt, 1, true},
        {"RGBA in small IDAT chunks", 10, 6, 6, {}, std::nullopt, 5},
    };
    for (const Case& c : cases) {
        for (int first_filter = 0; first_filter < 5; ++first_filter) {
            SCOPED_TRACE(testing::Message() << c.name << ", first row filter " << first_filter);
            PngLayout layout{c.width, c.height, c.color_type};
            layout.samples = noise(std::size_t{c.width} * c.height * filter_channels(c.color_type),
                                 static_cast<std::uint32_t>(first_filter + c.width));
            if (c.color_type == 3) {
                // Indices stay below the 200 palette entries, because decode_png_fast leaves a
                // file with larger ones to stb_image and the check below would fail.
                for (auto& index : layout.samples) index = static_cast<std::uint8_t>(index % 200);
            }
            if (c.transparency && c.color_type != 3) {
                // Some pixels of the key colour: all zero.
                for (std::size_t i = 0; i < layout.samples.size(); i += 5 * filter_channels(c.color_type)) {
                    // i is the start of each fifth pixel, and clearing its channels makes it match
                    // the key. Noise alone might never hit an RGB key of three zeros.
                    for (int k = 0; k < filter_channels(c.color_type); ++k) layout.samples[i + k] = 0;
                }
            }
            layout.first_filter = first_filter;
            layout.palette = c.palette;
            layout.transparency = c.transparency;
            layout.image_chunk_size = c.image_chunk_size;
            layout.text_chunks = c.text_chunks;
            const Bytes file = make_png(layout);

            const std::optional<DynamicImage> want = stb_reference(file);
            ASSERT_TRUE(want.has_value()) << stbi_failure_reason();
            // Two layers: the outer optional is empty when the form is left to stb_image, the
            // inner result holds the image or an error.
            const auto fast = decode_png_fast(file);
            ASSERT_TRUE(fast.has_value()) << "left to stb_image";
            ASSERT_TRUE(fast->has_value()) << fast->error().what();
            EXPECT_EQ(**fast, *want);
            const auto decoded = decode_image(file);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(*decoded, *want);
        }
    }
}

TEST(PngReader, LeavesOtherFormsToStbImage) {
    struct Case {
        const char* name;
        PngLayout layout;
    };
    PngLayout sixteen{3, 2, 2, 16};
    sixteen.samples = noise(3 * 2 * 6, 1);
    PngLayout interlaced{1, 1, 2, 8, 1};
    interlaced.samples = {10, 20, 30};
    PngLayout palette_past_end{4, 2, 3};
    palette_past_end.samples = {0, 1, 2, 3, 3, 2, 1, 0};
    palette_past_end.palette = {1, 2, 3, 4, 5, 6};  // two entries: indices 2 and 3 point past them
    const Case cases[] = {
        {"16-bit RGB", sixteen},
        {"interlaced", interlaced},
        {"palette indices past the palette", palette_past_end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file;
        // filtered_rows would take a row as 3 * 3 = 9 bytes, half of what 16-bit samples need, so
        // the rows of 3 * 6 = 18 bytes are put together here with filter 0.
        if (c.layout.depth == 16) {
            Bytes rows;  // unfiltered rows of 6 bytes a pixel
            for (std::uint32_t y = 0; y < c.layout.height; ++y) {
                rows.push_back(0);
                rows.insert(rows.end(), c.layout.samples.begin() + y * 18, c.layout.samples.begin() + (y + 1) * 18);
            }
            file = png_around(c.layout, zlib_stream(rows));
        } else {
            file = make_png(c.layout);
        }
        EXPECT_FALSE(decode_png_fast(file).has_value());
        const auto decoded = decode_image(file);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().what();
        if (c.layout.color_type == 3) {
            // stb_image reads entries past the palette from memory it never set: only the
            // size and layout can be compared.
            EXPECT_EQ(decoded->layout, PixelLayout::Rgb8);
            EXPECT_EQ(decoded->pixels.size(), 4u * 2 * 3);
        } else {
            const auto want = stb_reference(file);
            ASSERT_TRUE(want.has_value());
            // stb_reference loads 8 bits per channel, so its pixels cannot equal a 16-bit image
            // and the layout alone is checked.
            if (c.layout.depth == 16) {
                EXPECT_EQ(decoded->layout, PixelLayout::Rgb16);
            } else {
                EXPECT_EQ(*decoded, *want);
            }
        }
    }
}

TEST(PngReader, DamagedFilesAreErrors) {
    PngLayout layout{6, 4, 2};
    layout.samples = noise(6 * 4 * 3, 3);
    layout.first_filter = 4;
    const Bytes good = make_png(layout);
    ASSERT_TRUE(decode_image(good).has_value());
    const std::size_t idat = chunk_at(good, "IDAT");
    // Reads the low two bytes of the length, enough for a chunk below 65536 bytes; the four rows
    // here are 4 * 19 = 76 bytes before compression.
    const std::uint32_t idat_length = std::uint32_t{good[idat + 2]} << 8 | good[idat + 3];
    const Bytes stream(good.begin() + static_cast<std::ptrdiff_t>(idat + 8),
                       good.begin() + static_cast<std::ptrdiff_t>(idat + 8 + idat_length));

    // The zlib stream of all rows without its final block.
    Bytes unfinished;
    {
        const Bytes rows = filtered_rows(layout);
        z_stream z{};
        deflateInit(&z, 6);
        unfinished.resize(rows.size() + 64);
        z.next_in = const_cast<Bytef*>(rows.data());
        z.avail_in = static_cast<uInt>(rows.size());
        z.next_out = unfinished.data();
        z.avail_out = static_cast<uInt>(unfinished.size());
        // A sync flush writes out the pending data but neither a final block nor the checksum that
        // ends a zlib stream, so the rows can be unpacked while the end is never reached.
        deflate(&z, Z_SYNC_FLUSH);
        unfinished.resize(unfinished.size() - z.avail_out);
        deflateEnd(&z);
    }
    PngLayout bad_filter = layout;
    bad_filter.first_filter = 0;
    Bytes bad_filter_rows = filtered_rows(bad_filter);
    // A row is its filter byte and 6 * 3 = 18 samples, so row 2 starts at offset 38. Filters run
    // from 0 to 4, which makes 5 the first unknown one.
    bad_filter_rows[(6 * 3 + 1) * 2] = 5;  // the third row's filter byte

    struct Case {
        const char* name;
        Bytes file;
        // Compared as a prefix, so a case can stop where the wording or a number depends on zlib
        // or stb_image.
        std::string error;
    };
    std::vector<Case> cases;
    {
        Bytes file = good;
        file[idat + 8 + idat_length / 2] ^= 0x40;
        cases.push_back({"a changed byte in the image data", file,
                         "Format error decoding PNG: the IDAT chunk is damaged (its checksum does not match)"});
    }
    {
        Bytes file = good;
        // Skips the signature, then the length and type, then the three high bytes of the width,
        // turning 6 into 7 while the chunk keeps its old checksum.
        file[8 + 8 + 3] ^= 0x01;  // the width
        cases.push_back({"a changed header", file,
                         "Format error decoding PNG: the IHDR chunk is damaged (its checksum does not match)"});
    }
    cases.push_back({"cut inside the image data", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(idat + 20)),
                     "Format error decoding PNG: a chunk runs past the end of the file"});
    cases.push_back({"cut after the image data", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(chunk_at(good, "IEND"))),
                     "Format error decoding PNG: the file ends before its last chunk"});
    // The chunk is rebuilt around the shorter stream, so its checksum matches and the reader has
    // to notice the missing rows itself.
    cases.push_back({"image data for half the rows",
                     png_around(layout, Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2))),
                     "Format error decoding PNG: the image data ends after"});
    {
        PngLayout taller = layout;
        taller.height = 9;
        cases.push_back({"a header taller than the image data", png_around(taller, stream),
                         "Format error decoding PNG: the image data ends after 4 of its 9 rows"});
    }
    cases.push_back({"a compressed stream without its end", png_around(layout, unfinished),
                     "Format error decoding PNG: the image data is cut off after the last row"});
    cases.push_back({"an unknown filter type", png_around(layout, zlib_stream(bad_filter_rows)),
                     "Format error decoding PNG: row 2 has the unknown filter type 5"});
    {
        Bytes garbage = stream;
        // The first two bytes, the zlib header, stay valid, so it is the compressed data behind
        // them that is refused.
        for (std::size_t i = 2; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(0xFF - i);
        cases.push_back({"compressed data zlib refuses (stb_image answers)", png_around(layout, garbage),
                         "Format error decoding PNG: "});
    }
    {
        PngLayout wide = layout;
        wide.width = 0;
        // The 0x4 is width by height, not a hexadecimal number.
        cases.push_back({"no pixels", png_around(wide, stream), "The image has no pixels: 0x4"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(decode_error(c.file), testing::StartsWith(c.error));
    }
}

}  // namespace png_decode_test
