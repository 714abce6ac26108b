/*
 * Feeds small images, mostly built in memory, to the decoding, shrinking, conversion and BMP
 * encoding functions and compares sizes, layouts and samples with exact expectations. Most tests
 * go through two helpers, one that expects an image and one that expects an error text. Files with
 * a header but little or no data show which check answers first: the size limits come before the
 * decoder's own complaints. The shrinking test also reads the captured log, which it clears
 * between imports so that each check sees the lines of one import.
 */
#include "lib_utils/image/decode.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "image_samples.hpp"
#include "lib_utils/image/bmp.hpp"
#include "test_support.hpp"
#include "lib_utils/testing/hostile_images.hpp"

namespace image_decode_test {

using namespace lib_utils;
using namespace lib_utils::image;
using lib_utils::test_help::progressive_jpeg;
using samples::img;

namespace {

// A failure is recorded without ending the test, and the empty image returned then makes the
// caller's comparison fail as well. The error is read only when the expectation fails, since a
// successful result holds none.
DynamicImage decoded(const Bytes& file) {
    auto result = decode_image(file);
    EXPECT_TRUE(result.has_value()) << result.error().what();
    return result ? *result : DynamicImage{};
}

// The placeholder for an unexpected success matches no expected message, so the caller's
// comparison fails too, and error() is not called on a result that holds an image.
std::string decode_error(const Bytes& file) {
    auto result = decode_image(file);
    EXPECT_FALSE(result.has_value());
    return result ? std::string("(decoded)") : result.error().what();
}

Bytes text(const std::string& s) { return test_support::bytes_of(s); }

// Every sample within `tolerance` of the expected one (lossy formats).
void expect_near(const DynamicImage& got, const DynamicImage& want, int tolerance) {
    // A failed ASSERT leaves only this helper, not the calling test. The size comparisons must
    // stay ahead of the loop, which indexes both buffers by the length of the first.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    ASSERT_EQ(got.layout, want.layout);
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    for (std::size_t i = 0; i < got.pixels.size(); ++i) {
        EXPECT_NEAR(got.pixels[i], want.pixels[i], tolerance) << "sample " << i;
    }
}

}  // namespace

TEST(ImageDecode, GuessesTheFormatFromTheContent) {
    struct Case {
        Bytes start;
        std::optional<ImageFormat> format;
    };
    // Signatures with a NUL inside are built with an explicit length, or they would be cut short.
    // The WAVE row shows that "RIFF" alone is not enough for WebP, and the P8 row that a "P" with
    // some digit is not enough for an anymap.
    const Case cases[] = {
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, ImageFormat::Png},
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::Jpeg},
        {text("GIF89a"), ImageFormat::Gif},
        {text("GIF87a"), ImageFormat::Gif},
        {text(std::string("RIFF\x10\0\0\0WEBPVP8L", 16)), ImageFormat::WebP},
        {text(std::string("II*\0", 4)), ImageFormat::Tiff},
        {text(std::string("MM\0*", 4)), ImageFormat::Tiff},
        {text("BM"), ImageFormat::Bmp},
        {text("P4\n"), ImageFormat::Pnm},
        {text("P7\n"), ImageFormat::Pnm},
        {text("P8\n"), std::nullopt},
        {text(std::string("RIFF\x10\0\0\0WAVEfmt ", 16)), std::nullopt},
        {text("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(guess_format(c.start), c.format) << std::string(c.start.begin(), c.start.end());
    }
    EXPECT_EQ(decode_error(text("<svg/>")), "The image format could not be determined");
}

TEST(ImageDecode, PngKeepsItsChannelsAndBitDepth) {
    const Bytes grey{0, 100, 200, 255};
    EXPECT_EQ(decoded(samples::png8(2, 2, 1, grey)), img(2, 2, PixelLayout::L8, grey));
    const Bytes grey_alpha{10, 0, 20, 255};
    EXPECT_EQ(decoded(samples::png8(2, 1, 2, grey_alpha)), img(2, 1, PixelLayout::La8, grey_alpha));
    const Bytes rgb{255, 0, 0, 0, 255, 0};
    EXPECT_EQ(decoded(samples::png8(2, 1, 3, rgb)), img(2, 1, PixelLayout::Rgb8, rgb));
    const Bytes rgba{255, 0, 0, 0, 1, 2, 3, 128};
    EXPECT_EQ(decoded(samples::png8(2, 1, 4, rgba)), img(2, 1, PixelLayout::Rgba8, rgba));

    // The values 1 and 0x1234 would change if the two bytes of a sample were swapped; 0 and 0xFFFF
    // would not.
    const std::vector<std::uint16_t> grey16{0, 1, 0x1234, 0xFFFF};
    EXPECT_EQ(decoded(samples::png16(2, 2, 1, grey16)),
              img(2, 2, PixelLayout::L16, samples::raw_bytes(grey16)));
    const std::vector<std::uint16_t> rgba16{1, 2, 3, 4, 65535, 30000, 0, 65535};
    // This goes through the import function rather than the plain decoder: an image far below the
    // side limit must keep its 16-bit samples unchanged.
    auto loaded = load_and_optimize_image(samples::png16(2, 1, 4, rgba16));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, img(2, 1, PixelLayout::Rgba16, samples::raw_bytes(rgba16)));
}

TEST(ImageDecode, JpegGifAndBmp) {
    // JPEG is lossy, so even a flat grey may come back slightly off; hence a tolerance of 3 per
    // sample instead of equality.
    const Bytes rgb(8 * 8 * 3, 90);
    expect_near(decoded(samples::jpeg(8, 8, 3, rgb)), img(8, 8, PixelLayout::Rgb8, rgb), 3);

    EXPECT_EQ(decoded(samples::gif_red_pixel()), img(1, 1, PixelLayout::Rgba8, {255, 0, 0, 255}));

    // Nine different values make any exchange of channels visible. A row of three 24-bit pixels
    // takes 9 bytes, which BMP pads to 12, so the padding must be left out of the result.
    const Bytes bgr_source{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(decoded(samples::stb_bmp(3, 1, 3, bgr_source)), img(3, 1, PixelLayout::Rgb8, bgr_source));
}

TEST(ImageDecode, WebPAndTiff) {
    const Bytes rgb{1, 2, 3, 250, 251, 252};
    EXPECT_EQ(decoded(samples::webp_lossless(2, 1, 3, rgb)), img(2, 1, PixelLayout::Rgb8, rgb));
    const Bytes rgba{1, 2, 3, 4, 250, 251, 252, 0};
    auto webp_rgba = decoded(samples::webp_lossless(2, 1, 4, rgba));
    EXPECT_EQ(webp_rgba.layout, PixelLayout::Rgba8);
    // A WebP encoder may discard the colour beneath a fully transparent pixel, so the first pixel
    // is compared whole and the second by its alpha alone.
    EXPECT_EQ(std::vector<std::uint8_t>(webp_rgba.pixels.begin(), webp_rgba.pixels.begin() + 4),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(webp_rgba.pixels[7], 0);

    using samples::TiffSpec;
    const Bytes tiff_rgb{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(decoded(samples::tiff(TiffSpec{}, tiff_rgb)), img(2, 2, PixelLayout::Rgb8, tiff_rgb));

    const std::vector<std::uint16_t> grey16{0, 1000, 40000, 65535};
    EXPECT_EQ(decoded(samples::tiff(TiffSpec{.samples = 1, .bits = 16, .photometric = PHOTOMETRIC_MINISBLACK},
                                    samples::raw_bytes(grey16))),
              img(2, 2, PixelLayout::L16, samples::raw_bytes(grey16)));

    // The alpha is unassociated, so colours must come through as stored: the first pixel keeps 10,
    // 20, 30 although its alpha is 0.
    const Bytes rgba8{10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 1, 1, 1, 1};
    EXPECT_EQ(decoded(samples::tiff(TiffSpec{.samples = 4, .extra_alpha = EXTRASAMPLE_UNASSALPHA}, rgba8)),
              img(2, 2, PixelLayout::Rgba8, rgba8));

    // The sample 2.0 lies above the usual range of 0 to 1 and must survive decoding; clamping
    // happens only on conversion to eight bits.
    const std::vector<float> rgbf{0.0f, 0.5f, 1.0f, 0.25f, 0.75f, 2.0f, 0, 0, 0, 1, 1, 1};
    EXPECT_EQ(decoded(samples::tiff(TiffSpec{.bits = 32, .sample_format = SAMPLEFORMAT_IEEEFP},
                                    samples::raw_bytes(rgbf))),
              img(2, 2, PixelLayout::Rgb32F, samples::raw_bytes(rgbf)));

    // A palette image goes through the RGBA reader and comes out as RGB.
    std::vector<std::uint16_t> map(3 * 256, 0);
    // A TIFF colour map lists the reds of the whole palette first, then the greens, then the
    // blues. Entry 1's green is therefore at 256 + 1, and the indices 0, 1, 1, 0 read as red,
    // green, green, red.
    map[0] = 65535;            // entry 0: red
    map[256 + 1] = 65535;      // entry 1: green
    EXPECT_EQ(decoded(samples::tiff(TiffSpec{.samples = 1, .photometric = PHOTOMETRIC_PALETTE, .colormap = map},
                                    Bytes{0, 1, 1, 0})),
              img(2, 2, PixelLayout::Rgb8, {255, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0}));

    // 1-bit min-is-white: the RGBA reader again, coming out grey.
    EXPECT_EQ(decoded(samples::tiff(TiffSpec{.samples = 1, .bits = 1, .photometric = PHOTOMETRIC_MINISWHITE},
                                    Bytes{0x80, 0x40})),
              img(2, 2, PixelLayout::L8, {0, 255, 255, 0}));

    // The header points to a directory at byte 8, which claims 0xFFFF entries just where the file
    // ends. Only the start of the message is compared, leaving its detail free.
    EXPECT_THAT(decode_error(text(std::string("II*\0\x08\0\0\0\xff\xff", 10))),
                testing::StartsWith("Format error decoding TIFF: "));
}

TEST(ImageDecode, PortableAnymaps) {
    struct Case {
        std::string file;
        DynamicImage want;
    };
    // In P1 and P4 a 1 bit is black, so it decodes to 0, whereas in the PAM BLACKANDWHITE type 1
    // is white and decodes to 255. The ten-pixel P4 row fills two bytes: 0xA0 gives the first
    // eight pixels, the top two bits of 0x40 the last two, and the other six are padding. Samples
    // with a smaller maximum are stretched to 255: with a maximum of 3, 1 becomes 85 and 2 becomes
    // 170.
    const Case cases[] = {
        {"P1\n# comment\n3 1\n1 0\n1", img(3, 1, PixelLayout::L8, {0, 255, 0})},
        {"P1 2 2 0110", img(2, 2, PixelLayout::L8, {255, 0, 0, 255})},
        {std::string("P4\n10 1\n\xA0\x40", 10), img(10, 1, PixelLayout::L8, {0, 255, 0, 255, 255, 255, 255, 255, 255, 0})},
        {"P2\n2 1\n15\n0 15\n", img(2, 1, PixelLayout::L8, {0, 255})},
        {"P5 3 1 255\n\x01\x02\xff", img(3, 1, PixelLayout::L8, {1, 2, 255})},
        {"P5 2 1 3\n\x01\x02", img(2, 1, PixelLayout::L8, {85, 170})},
        {std::string("P5 2 1 65535\n\x12\x34\xff\xff", 17),
         img(2, 1, PixelLayout::L16, samples::raw_bytes(std::vector<std::uint16_t>{0x1234, 0xFFFF}))},
        {"P3\n1 1\n255\n1 2 3\n", img(1, 1, PixelLayout::Rgb8, {1, 2, 3})},
        {"P6 1 1 255\n\x09\x08\x07", img(1, 1, PixelLayout::Rgb8, {9, 8, 7})},
        {"P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n\x05\x06\x07\x08",
         img(2, 1, PixelLayout::La8, {5, 6, 7, 8})},
        {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n\x01\x02\x03\x04",
         img(1, 1, PixelLayout::Rgba8, {1, 2, 3, 4})},
        {std::string("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n\x00\x01", 69),
         img(2, 1, PixelLayout::L8, {0, 255})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoded(text(c.file)), c.want) << c.file;
    }

    // Each file breaks one rule. The first promises 4 × 4 = 16 bytes and brings 2, the second has
    // the sample 11 above its maximum of 10, and the PAM file names a one-channel type with a
    // depth of 3.
    const std::pair<std::string, std::string> errors[] = {
        {"P5 4 4 255\n\x01\x02", "Format error decoding PNM: not enough image data"},
        {"P2 1 1 10\n11", "Format error decoding PNM: a sample is above the maximum value"},
        {"P5 1 1 0\n\x01", "Format error decoding PNM: invalid maximum value 0"},
        {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x01\x01\x01",
         "Format error decoding PNM: the PAM tuple type does not match its depth"},
        {"P6 x", "Format error decoding PNM: invalid image size in the header"},
    };
    for (const auto& [file, message] : errors) {
        EXPECT_EQ(decode_error(text(file)), message) << file;
    }
}

TEST(ImageDecode, RefusesImagesBeyondTheLimitsFromTheHeaderAlone) {
    // Headers only: nothing is there to decode, so only the size check can answer.
    EXPECT_EQ(decode_error(samples::png_header(30000, 30000, 8, 6)),
              "The image is too large: 30000x30000 pixels, more than the limit of 268435456 pixels");
    EXPECT_EQ(decode_error(text("P5 20000 20000 255\n")),
              "The image is too large: 20000x20000 pixels, more than the limit of 268435456 pixels");
    // 12000 × 6000 is 72,000,000 pixels, within the pixel limit, but four 16-bit channels take 8
    // bytes a pixel. This reaches the separate limit on bytes.
    EXPECT_EQ(decode_error(text("P7\nWIDTH 12000\nHEIGHT 6000\nDEPTH 4\nMAXVAL 65535\nENDHDR\n")),
              "The image is too large: 12000x6000 Rgba16 pixels need 576000000 bytes, more than the "
              "limit of 536870912 bytes");
    // The counterpart: a size within both limits passes the check, and the PNG decoder then fails
    // for want of data.
    EXPECT_THAT(decode_error(samples::png_header(100, 100, 8, 6)), testing::StartsWith("Format error decoding PNG: "));
}

TEST(ImageDecode, LargeImportsShrinkToTheLongestSideNearestNeighbour) {
    auto& log = test_support::CaptureLogger::install();
    // With a longest side of 80 in place of 8000 (the same steps, a hundredth of the
    // pixels a side): 120 × 60 grey, each pixel holding (x / 3 + y / 3) % 256.
    const std::uint32_t w = 120, h = 60;
    std::string file = "P5 120 60 255\n";
    const std::size_t header = file.size();
    file.resize(header + std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // The sum is at most 39 + 19 = 58 at this size, so the remainder never wraps, and
            // neighbouring 3 × 3 blocks differ, which exposes a wrong source pixel.
            file[header + std::size_t{y} * w + x] = static_cast<char>((x / 3 + y / 3) % 256);
        }
    }
    auto shrunk = load_and_optimize_image(text(file), 80);
    ASSERT_TRUE(shrunk.has_value());
    EXPECT_EQ(shrunk->width, 80u);
    EXPECT_EQ(shrunk->height, 40u);
    EXPECT_EQ(shrunk->layout, PixelLayout::L8);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "WARN|lib_utils::image|Drawing image is too large: 120x60. Downscaling to max "
                               "side length of 80"});
    // Target pixel (x, y) takes source pixel (floor((x + 0.5) * 1.5), floor((y + 0.5) * 1.5)).
    for (std::uint32_t y = 0; y < 40; ++y) {
        for (std::uint32_t x = 0; x < 80; ++x) {
            // The same mapping in whole numbers, free of rounding: (x + 0.5) * 1.5 equals (2x + 1)
            // * 3 / 4. Target 0 takes source 0, target 1 takes 9 / 4 = 2, and target 79 takes 477
            // / 4 = 119, the last column.
            const std::uint32_t sx = (2 * x + 1) * 3 / 4, sy = (2 * y + 1) * 3 / 4;
            ASSERT_EQ(shrunk->pixels[std::size_t{y} * 80 + x], (sx / 3 + sy / 3) % 256) << x << "," << y;
        }
    }

    log.clear();
    // A side exactly at the limit is not too large: the image keeps its size and nothing is
    // logged.
    auto kept = load_and_optimize_image(text("P5 80 80 255\n" + std::string(6400, '\x7f')), 80);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->width, 80u);
    EXPECT_EQ(kept->height, 80u);
    EXPECT_TRUE(log.lines().empty());

    // Every import keeps at most 8000 pixels a side.
    EXPECT_EQ(kMaxDrawingSide, 8000u);
    log.clear();
    // The short side shrinks by the same factor, 3 * 8000 / 12000 = 2. Without a second argument
    // the limit is the default one.
    auto wide = load_and_optimize_image(text("P5 12000 3 255\n" + std::string(36'000, '\x7f')));
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->width, 8000u);
    EXPECT_EQ(wide->height, 2u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "WARN|lib_utils::image|Drawing image is too large: 12000x3. Downscaling to max "
                               "side length of 8000"});
    auto long_kept = load_and_optimize_image(text("P5 8000 1 255\n" + std::string(8000, '\x7f')));
    ASSERT_TRUE(long_kept.has_value());
    EXPECT_EQ(long_kept->width, 8000u);
}

namespace {

// A BMP with a 40-byte information header, built by hand.
Bytes bmp_file(std::int32_t width, std::int32_t height, int bits, const Bytes& palette, const Bytes& data) {
    Bytes out{'B', 'M'};
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // Pixel data follows the 14-byte file header, the 40-byte information header and the palette;
    // with two palette entries it starts at byte 62.
    const auto offset = static_cast<std::uint32_t>(14 + 40 + palette.size());
    u32(offset + static_cast<std::uint32_t>(data.size()));
    u32(0);
    u32(offset);
    u32(40);
    u32(static_cast<std::uint32_t>(width));
    // A negative height keeps its two's complement bits here, so -2 is written as 0xFFFFFFFE and
    // marks rows stored from the top down.
    u32(static_cast<std::uint32_t>(height));
    u16(1);
    u16(static_cast<std::uint32_t>(bits));
    u32(0);  // no compression
    u32(static_cast<std::uint32_t>(data.size()));
    u32(2835);
    u32(2835);
    u32(static_cast<std::uint32_t>(palette.size() / 4));
    u32(0);
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

TEST(ImageDecode, BmpForms) {
    // 8-bit with a colour palette (blue, green, red, unused): RGB.
    const Bytes palette{0, 0, 255, 0, 255, 0, 0, 0};
    // The data holds the indices 1 and 0 and two padding bytes. Entry 1 is blue and entry 0 red
    // once their bytes are turned from blue-green-red order, so blue comes first.
    EXPECT_EQ(decoded(bmp_file(2, 1, 8, palette, {1, 0, 0, 0})), img(2, 1, PixelLayout::Rgb8, {0, 0, 255, 255, 0, 0}));
    // 8-bit with a grey palette: grey, through the palette's values.
    const Bytes grey_palette{9, 9, 9, 0, 200, 200, 200, 0};
    EXPECT_EQ(decoded(bmp_file(2, 1, 8, grey_palette, {1, 0, 0, 0})), img(2, 1, PixelLayout::L8, {200, 9}));
    // 24-bit rows stored top-down (negative height), each padded to four bytes.
    EXPECT_EQ(decoded(bmp_file(1, -2, 24, {}, {3, 2, 1, 0, 6, 5, 4, 0})),
              img(1, 2, PixelLayout::Rgb8, {1, 2, 3, 4, 5, 6}));
    // 16-bit (5-5-5) is left to stb_image.
    EXPECT_EQ(decoded(bmp_file(1, 1, 16, {}, {0x00, 0x7C, 0, 0})), img(1, 1, PixelLayout::Rgb8, {255, 0, 0}));
    // A 4 × 4 image of 24 bits needs 48 bytes, and three are given. The next file has no pixel
    // data at all, yet it is refused for its size, because that check comes first.
    EXPECT_EQ(decode_error(bmp_file(4, 4, 24, {}, {1, 2, 3})), "Format error decoding BMP: not enough image data");
    EXPECT_EQ(decode_error(bmp_file(20000, 20000, 24, {}, {})),
              "The image is too large: 20000x20000 pixels, more than the limit of 268435456 pixels");
}

// A progressive JPEG takes a pass over its blocks for each scan, and nothing in the
// format bounds the scans: more than any real file holds are refused before a decoder
// runs. What looks like a scan inside another segment, or inside a scan's data, is not
// one.
TEST(ImageDecode, JpegScansAreCountedBeforeDecoding) {
    const std::string refused = "The JPEG image has more than 100 scans, the limit for one image";
    const Bytes thumbnail_scans = [] {
        Bytes bytes;
        // FF DA is the marker that starts a scan. These 200 copies go into another segment, where
        // a search for the bare bytes would wrongly count them.
        for (int i = 0; i < 200; ++i) bytes.insert(bytes.end(), {0xFF, 0xDA, 0x00, 0x08});
        return bytes;
    }();
    struct Case {
        const char* name;
        Bytes file;
        std::optional<std::string> error;  // nothing: decoded
    };
    // The thumbnail file holds exactly 100 real scans, so counting even one of the false markers
    // would refuse it. The last file is one scan over the limit, and a count that lost its place
    // at a stuffed FF 00 or at the restart markers FF D0 and FF D1 would let it pass.
    const Case cases[] = {
        {"ten scans", progressive_jpeg(16, 10), std::nullopt},
        {"a hundred scans", progressive_jpeg(16, 100), std::nullopt},
        {"a hundred and one scans", progressive_jpeg(16, 101), refused},
        {"3,000 one-byte scans of 8192 x 8192 pixels", progressive_jpeg(8192, 3000), refused},
        {"scan markers in a thumbnail's segment", progressive_jpeg(16, 100, {0x00}, thumbnail_scans), std::nullopt},
        {"coded 0xFF bytes and restart markers in the scans' data",
         progressive_jpeg(16, 101, {0x00, 0xFF, 0x00, 0xFF, 0xD0, 0xFF, 0xFF, 0xD1}), refused},
    };
    for (const Case& c : cases) {
        const auto result = decode_image(c.file);
        if (c.error) {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error().message, *c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
        EXPECT_EQ(result->width, 16u) << c.name;
        EXPECT_EQ(result->layout, PixelLayout::L8) << c.name;
        // JPEG centres its samples on 128, so blocks without coefficients come out as this uniform
        // grey.
        EXPECT_EQ(result->pixels, Bytes(16 * 16, 128)) << c.name;
    }
}

// A BMP file stored top-down gives its height negative; a refusal names the rows it has,
// whichever reader takes the form.
TEST(ImageDecode, ATopDownBmpIsRefusedWithItsRealSize) {
    // A height read as unsigned would show up in the message as 4294901761 rows. The 4-bit form
    // gets a full palette of 16 entries of four bytes, so that the size remains the reason for the
    // refusal.
    for (int bits : {24, 16, 4}) {
        EXPECT_EQ(decode_error(bmp_file(65535, -65535, bits, bits == 4 ? Bytes(64, 0) : Bytes{}, {})),
                  "The image is too large: 65535x65535 pixels, more than the limit of 268435456 pixels")
            << bits << " bits";
    }
}

TEST(ImageResize, FitWithinAndNearestNeighbour) {
    // Both sides are scaled by one factor and rounded: 6000 * 8000 / 12001 is about 3999.7 and
    // gives 4000. In the third case the short side would be 0.08 and is held at 1, so that a thin
    // image does not vanish.
    EXPECT_EQ(fit_within(12000, 6000, 8000, 8000), (std::pair<std::uint32_t, std::uint32_t>{8000, 4000}));
    EXPECT_EQ(fit_within(6000, 12001, 8000, 8000), (std::pair<std::uint32_t, std::uint32_t>{4000, 8000}));
    EXPECT_EQ(fit_within(100000, 1, 8000, 8000), (std::pair<std::uint32_t, std::uint32_t>{8000, 1}));

    const DynamicImage row = img(4, 1, PixelLayout::Rgb8, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3});
    // Samples are taken at pixel centres: halving four pixels reads sources 1 and 3, not 0 and 2,
    // and doubling them repeats each source pixel twice.
    EXPECT_EQ(resize_nearest(row, 2, 1), img(2, 1, PixelLayout::Rgb8, {1, 1, 1, 3, 3, 3}));
    EXPECT_EQ(resize_nearest(row, 8, 1).pixels,
              (Bytes{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3}));
}

TEST(ImageConversion, EveryLayoutBecomesEightBitRgbaWithOpaqueFill) {
    // Two pixels each; 16-bit samples are little-endian, 65535 is 255.
    struct Case {
        const char* name;
        DynamicImage image;
        Bytes rgba;
    };
    // Layouts without alpha get 255, while an existing alpha is carried over, even a 0. Of the
    // 16-bit samples, bytes 01 01 are 257 and become 1, and bytes 00 80 are 32768 and become 128.
    const Case cases[] = {
        {"grey", img(2, 1, PixelLayout::L8, {7, 200}), {7, 7, 7, 255, 200, 200, 200, 255}},
        {"grey with alpha", img(2, 1, PixelLayout::La8, {7, 0, 200, 128}), {7, 7, 7, 0, 200, 200, 200, 128}},
        {"colour", img(1, 2, PixelLayout::Rgb8, {1, 2, 3, 4, 5, 6}), {1, 2, 3, 255, 4, 5, 6, 255}},
        {"colour with alpha", img(2, 1, PixelLayout::Rgba8, {1, 2, 3, 4, 5, 6, 7, 8}), {1, 2, 3, 4, 5, 6, 7, 8}},
        {"16-bit colour", img(2, 1, PixelLayout::Rgb16, {0xFF, 0xFF, 0, 0, 0x01, 0x01, 0, 0x80, 0, 0, 0, 0}),
         {255, 0, 1, 255, 128, 0, 0, 255}},
        {"16-bit grey with alpha", img(2, 1, PixelLayout::La16, {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}),
         {255, 255, 255, 0, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DynamicImage rgba = to_rgba8(c.image);
        EXPECT_EQ(rgba.layout, PixelLayout::Rgba8);
        EXPECT_EQ(rgba.width, c.image.width);
        EXPECT_EQ(rgba.height, c.image.height);
        EXPECT_EQ(rgba.pixels, c.rgba);
    }
}

TEST(BmpEncoding, EightBitsWithTheSameChannelsWhereBmpAllows) {
    struct Case {
        DynamicImage in;
        DynamicImage back;
    };
    // The second image is what remains after encoding and decoding. Grey with alpha returns as
    // RGBA, and deeper samples return as eight bits: the float 0.5 gives 128 and 1.5 is clamped to
    // 255. In the third row every alpha is 0 and must stay 0 rather than be taken for an unused
    // channel and made opaque.
    const Case cases[] = {
        {img(3, 2, PixelLayout::L8, {0, 1, 2, 253, 254, 255}), img(3, 2, PixelLayout::L8, {0, 1, 2, 253, 254, 255})},
        {img(2, 1, PixelLayout::Rgb8, {1, 2, 3, 4, 5, 6}), img(2, 1, PixelLayout::Rgb8, {1, 2, 3, 4, 5, 6})},
        {img(2, 2, PixelLayout::Rgba8, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}),
         img(2, 2, PixelLayout::Rgba8, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0})},
        {img(2, 1, PixelLayout::La8, {7, 0, 9, 200}), img(2, 1, PixelLayout::Rgba8, {7, 7, 7, 0, 9, 9, 9, 200})},
        {img(2, 1, PixelLayout::L16, samples::raw_bytes(std::vector<std::uint16_t>{0x1280, 0xFFFF})),
         img(2, 1, PixelLayout::L8, {0x12, 0xFF})},
        {img(1, 1, PixelLayout::Rgba16, samples::raw_bytes(std::vector<std::uint16_t>{257, 514, 65535, 32896})),
         img(1, 1, PixelLayout::Rgba8, {1, 2, 255, 128})},
        {img(1, 1, PixelLayout::Rgb32F, samples::raw_bytes(std::vector<float>{0.0f, 0.5f, 1.5f})),
         img(1, 1, PixelLayout::Rgb8, {0, 128, 255})},
    };
    for (const Case& c : cases) {
        auto bmp = encode_bmp(c.in);
        ASSERT_TRUE(bmp.has_value());
        EXPECT_EQ(decoded(*bmp), c.back) << layout_name(c.in.layout);
    }
    // An image without pixels gives an error instead of a BMP with nothing in it.
    EXPECT_FALSE(encode_bmp(DynamicImage{}).has_value());
}

// The largest of these, 5000 × 5000 pixels of 16-bit RGB, would need 150,000,000 bytes, below the
// limit of 536,870,912. The size check therefore lets them through, and the missing data has to be
// noticed separately.
TEST(ImageDecode, AnymapHeadersPromisingMoreThanTheFileHoldsAreRefused) {
    // Within the size caps, but the file stops right after its header.
    for (const char* file : {"P5 10000 10000 255\n", "P6 5000 5000 65535\n", "P4 16000 8000\n", "P2 9000 9000 255\n1 2 3",
                             "P1 9000 9000\n0 1"}) {
        EXPECT_EQ(decode_error(text(file)), "Format error decoding PNM: not enough image data") << file;
    }
}

TEST(ImageResize, EmptySizesStayEmpty) {
    EXPECT_EQ(fit_within(0, 0, 8000, 8000), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    // A zero side leaves both values as they are, so the 9000 is not reduced and the zero is not
    // raised to the minimum of one pixel.
    EXPECT_EQ(fit_within(0, 9000, 8000, 8000), (std::pair<std::uint32_t, std::uint32_t>{0, 9000}));
}

TEST(BmpEncoding, APixelBufferThatDoesNotMatchTheSizeIsRefused) {
    // A 2 × 2 image of three channels needs 12 bytes. The encoder has to compare this with the
    // buffer before it copies rows, or it would read past the end.
    DynamicImage short_buffer = img(2, 2, PixelLayout::Rgb8, {1, 2, 3});
    auto bmp = encode_bmp(short_buffer);
    ASSERT_FALSE(bmp.has_value());
    EXPECT_EQ(bmp.error().what(), "The image's pixel buffer holds 3 bytes, not the 12 of a 2x2 Rgb8 image");
}

TEST(ImageDecode, AnAllocationFailureIsAnError) {
    // Address Sanitizer reserves a huge range of addresses for itself, which does not go together
    // with a limit on address space.
    SKIP_UNDER_ADDRESS_SANITIZER();
    // A lossless WebP header for 8192 × 8192 pixels with alpha (256 MiB, within the caps)
    // and no image data: the decoder sets the pixels aside before it finds that out.
    Bytes file = text("RIFF");
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The RIFF size counts what follows it: 4 bytes for "WEBP", 8 for the chunk's name and length,
    // and 16 of content. That content is the signature byte, the four packed bytes and the 11
    // zeros added at the end.
    le32(4 + 8 + 16);
    for (char c : std::string("WEBPVP8L")) file.push_back(static_cast<std::uint8_t>(c));
    le32(16);
    file.push_back(0x2f);
    // Width and height are stored less one in 14 bits each, followed by the alpha bit at position
    // 28.
    le32((8192 - 1) | (8192 - 1) << 14 | 1u << 28);
    file.resize(file.size() + 11, 0);

    // Declared outside the block so that the result outlives the limit: the comparisons and any
    // failure message then run with normal memory again.
    Result<DynamicImage> decoded_with_little_memory = fail("not decoded");
    {
        test_support::AddressSpaceLimit limit(std::uint64_t{64} << 20);
        // If the limit could not be set, the decoder might get its 256 MiB, and the test would say
        // nothing about a failed allocation.
        ASSERT_TRUE(limit.applied());
        decoded_with_little_memory = decode_image(file);
    }
    ASSERT_FALSE(decoded_with_little_memory.has_value());
    EXPECT_EQ(decoded_with_little_memory.error().what(), "Not enough memory to decode the WebP image");
}

}  // namespace image_decode_test
