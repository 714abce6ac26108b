// Drawing glyph pixels into a text image and measuring the ink.
#include "lib_gui/toolkit/text/text_canvas.hpp"

#include <gtest/gtest.h>

#include <random>

namespace text_canvas_test {

using lib_geometry::Color32;
using lib_gui::text::InkBounds;
using lib_utils::image::DynamicImage;

namespace {

// Pixels lie row by row, four bytes each with alpha last. In a 2 × 1 image the alpha of pixel (1,
// 0) is byte (0 * 2 + 1) * 4 + 3 = 7. Neither x nor y is checked, so both must lie inside the
// image.
std::uint8_t alpha_at(const DynamicImage& image, std::uint32_t x, std::uint32_t y) {
    return image.pixels[(std::size_t{y} * image.width + x) * 4 + 3];
}

}  // namespace

// Each case draws one rectangle into a new image. The left edge counts only pixels with some
// alpha, while the right and bottom edges grow with every box, even a transparent one or one
// beside the image.
TEST(TextCanvas, FillRectMeasuresVisibleInkAndEveryBoxEdge) {
    struct Case {
        const char* what;
        std::int32_t x, y, w, h;
        std::uint32_t argb;
        // In order: whether visible ink was drawn, its leftmost column, then the right and bottom
        // edges, both exclusive and clamped to the image. For x = 8, w = 5 the right edge is 13,
        // clamped to 10; for x = -5, w = 2 it is -3, clamped to 0.
        InkBounds expected;
    };
    // A 10 × 8 image.
    const Case cases[] = {
        {"inside, visible", 2, 3, 1, 1, 0xFF102030, {true, 2, 3, 4}},
        {"transparent: edges only", 6, 5, 1, 1, 0x00102030, {false, 0, 7, 6}},
        {"clipped on the left", -3, 0, 5, 2, 0x80FFFFFF, {true, 0, 2, 2}},
        {"clipped on the right and bottom", 8, 6, 5, 5, 0x01000000, {true, 8, 10, 8}},
        {"wholly left of the image", -5, 0, 2, 1, 0xFF000000, {false, 0, 0, 1}},
        {"wholly right of the image", 12, 0, 2, 1, 0xFF000000, {false, 0, 10, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DynamicImage image = lib_gui::text::blank_text_image(10, 8, Color32(1, 2, 3, 255));
        InkBounds bounds;
        lib_gui::text::fill_rect(image, bounds, c.x, c.y, c.w, c.h, c.argb);
        EXPECT_EQ(bounds, c.expected);
    }
    // min_x keeps the leftmost visible pixel over several rectangles.
    DynamicImage image = lib_gui::text::blank_text_image(10, 8, Color32(0, 0, 0, 255));
    InkBounds bounds;
    // The transparent box at x = 1 must not pull min_x below 3. The last box starts further right
    // and only moves the right edge, to 7 + 1 = 8.
    lib_gui::text::fill_rect(image, bounds, 5, 0, 1, 1, 0xFF000000);
    lib_gui::text::fill_rect(image, bounds, 1, 0, 1, 1, 0x00000000);
    lib_gui::text::fill_rect(image, bounds, 3, 0, 1, 1, 0x10000000);
    lib_gui::text::fill_rect(image, bounds, 7, 0, 1, 1, 0x10000000);
    EXPECT_EQ(bounds, (InkBounds{true, 3, 8, 1}));
}

TEST(TextCanvas, OverlappingGlyphsCompositeAndNeverEraseInk) {
    struct Case {
        std::uint8_t first, second, expected;
    };
    // The expected alpha is first + second - first * second / 255, rounded. For 128 and 128 that
    // is 256 - 64.25, so 192. Zero coverage on either side leaves the other value as it was.
    const Case cases[] = {
        {200, 0, 200}, {255, 10, 255}, {128, 128, 192}, {0, 77, 77}, {10, 255, 255}, {64, 64, 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.first) << " then " << int(c.second));
        DynamicImage image = lib_gui::text::blank_text_image(2, 1, Color32(40, 50, 60, 255));
        InkBounds bounds;
        // The first glyph covers both pixels and the second only the right one, so the left pixel
        // shows that drawing at x = 1 does not touch its neighbour.
        const std::uint8_t a[] = {c.first, c.first};
        const std::uint8_t b[] = {c.second};
        lib_gui::text::draw_coverage(image, bounds, 0, 0, 2, 1, a, Color32(40, 50, 60, 255));
        lib_gui::text::draw_coverage(image, bounds, 1, 0, 1, 1, b, Color32(40, 50, 60, 255));
        EXPECT_EQ(alpha_at(image, 0, 0), c.first);
        EXPECT_EQ(alpha_at(image, 1, 0), c.expected);
        // Byte 4 is the red of the right pixel. Compositing a colour over itself must give the
        // same colour, whatever the alphas.
        EXPECT_EQ(image.pixels[4], 40);
    }
    // Two colours: the result lies between them, weighted by the alphas.
    DynamicImage image = lib_gui::text::blank_text_image(1, 1, Color32(0, 0, 0, 255));
    lib_gui::text::InkBounds bounds;
    lib_gui::text::fill_rect(image, bounds, 0, 0, 1, 1, 0xFFFF0000);
    // Blue at alpha 128 over opaque red keeps 255 - 128 = 127 of the red and adds 128 of blue. The
    // tolerance of 1 allows for rounding either way.
    lib_gui::text::fill_rect(image, bounds, 0, 0, 1, 1, 0x800000FF);
    EXPECT_EQ(image.pixels[3], 255);
    EXPECT_NEAR(image.pixels[0], 127, 1);
    EXPECT_NEAR(image.pixels[2], 128, 1);
}

// Compares a whole glyph drawn by draw_coverage with the same glyph drawn as 1 × 1 rectangles. The
// fixed seed repeats the same rounds on each run, and the positions put glyphs inside, across and
// wholly outside the 9 × 8 image.
TEST(TextCanvas, GlyphBlitEqualsOneFillRectPerPixel) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255), pos(-6, 14);
    const Color32 color(90, 20, 200, 255);
    for (int round = 0; round < 200; ++round) {
        const std::int32_t x = pos(random), y = pos(random), w = 1 + byte(random) % 7, h = 1 + byte(random) % 7;
        std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w * h));
        // More than a third of the pixels get zero coverage, so the rule that empty pixels move
        // the box edges but not min_x is met often.
        for (auto& c : coverage) c = byte(random) < 100 ? 0 : static_cast<std::uint8_t>(byte(random));
        DynamicImage fast = lib_gui::text::blank_text_image(9, 8, color);
        DynamicImage slow = fast;
        // Some earlier ink under the glyph.
        InkBounds fast_bounds, slow_bounds;
        // 5A 14 C8 is the glyph's own colour (90, 20, 200) in hex, here with alpha 0x9A.
        lib_gui::text::fill_rect(fast, fast_bounds, 3, 3, 2, 2, 0x9A5A14C8);
        lib_gui::text::fill_rect(slow, slow_bounds, 3, 3, 2, 2, 0x9A5A14C8);
        lib_gui::text::draw_coverage(fast, fast_bounds, x, y, w, h, coverage, color);
        for (std::int32_t j = 0; j < h; ++j) {
            for (std::int32_t i = 0; i < w; ++i) {
                // The coverage byte becomes the alpha on top of the colour. It is widened to 32
                // bits before the shift, since a value of 128 or more would otherwise reach the
                // sign bit of an int.
                const std::uint32_t argb = std::uint32_t{coverage[static_cast<std::size_t>(j * w + i)]} << 24 |
                                           0x5A14C8u;
                lib_gui::text::fill_rect(slow, slow_bounds, x + i, y + j, 1, 1, argb);
            }
        }
        ASSERT_EQ(fast.pixels, slow.pixels) << "round " << round;
        ASSERT_EQ(fast_bounds, slow_bounds) << "round " << round;
    }
}

}  // namespace text_canvas_test
