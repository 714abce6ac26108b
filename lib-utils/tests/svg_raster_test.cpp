/*
 * Draws SVG documents to pixels and checks sizes, single pixels, limits and error messages. Most
 * tests build a small document as text, pass it to rasterize_svg with a target that sets the scale
 * or the size, and probe chosen pixels. The one-pass picture also serves as the reference for
 * rasterize_svg_in_bands, which must give the same samples and errors whatever number of threads
 * is tried. The tests of nesting, entities and text length put each document through the size
 * reader and both ways of drawing, since all three must agree on what is refused.
 */
#include "lib_utils/image/svg_raster.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "image_samples.hpp"
#include "test_support.hpp"

namespace svg_raster_test {

using namespace lib_utils;
using namespace lib_utils::image;

namespace {

// Both namespaces are declared: without the first the elements are not SVG, and without the second
// the prefix xlink would make a document ill-formed. The attributes go in as they stand, quotes
// included.
Bytes svg(const std::string& size_attributes, const std::string& body) {
    return test_support::bytes_of("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
                                  size_attributes + ">" + body + "</svg>");
}

// Works on four bytes per pixel and checks no bounds. In a picture 20 wide, pixel (15, 5) starts
// at byte (5 * 20 + 15) * 4 = 460. The ints let failures print as numbers.
std::array<int, 4> pixel(const DynamicImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(SvgRaster, DrawsAtTheDocumentSizeOrAScale) {
    const Bytes doc = svg("width=\"20\" height=\"10\"",
                          "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/>"
                          "<rect x=\"10\" width=\"10\" height=\"10\" fill=\"#0000ff\" fill-opacity=\"0.5\"/>");
    auto size = svg_document_size(doc);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 20.0);
    EXPECT_EQ(size->height, 10.0);

    auto straight = rasterize_svg(doc, SvgScale{1.0f});
    ASSERT_TRUE(straight.has_value()) << straight.error().what();
    EXPECT_EQ(straight->width, 20u);
    EXPECT_EQ(straight->height, 10u);
    EXPECT_EQ(straight->layout, PixelLayout::Rgba8);
    EXPECT_EQ(pixel(*straight, 5, 5), (std::array<int, 4>{255, 0, 0, 255}));
    // This pixel lies in the half-opaque blue. Straight alpha keeps the colour at 255 and puts the
    // opacity into alpha; in the premultiplied picture below, the blue itself is 255 * 0.5, about
    // 128. The tolerance of 1 leaves room for rounding.
    auto half = pixel(*straight, 15, 5);
    EXPECT_EQ(half[2], 255);  // straight colour
    EXPECT_NEAR(half[3], 128, 1);

    auto premultiplied = rasterize_svg(doc, SvgScale{1.0f}, SvgAlpha::Premultiplied);
    ASSERT_TRUE(premultiplied.has_value());
    EXPECT_NEAR(pixel(*premultiplied, 15, 5)[2], 128, 1);

    auto doubled = rasterize_svg(doc, SvgScale{2.5f});
    ASSERT_TRUE(doubled.has_value());
    EXPECT_EQ(doubled->width, 50u);
    EXPECT_EQ(doubled->height, 25u);
    EXPECT_EQ(pixel(*doubled, 49, 0)[2], 255);

    auto exact = rasterize_svg(doc, SvgExactSize{4, 4});
    ASSERT_TRUE(exact.has_value());
    // An exact size stretches each axis by its own factor, 4 / 20 and 4 / 10. With 0.2 for both,
    // the red would be just two rows high and this bottom left pixel would stay empty.
    EXPECT_EQ(pixel(*exact, 0, 3), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST(SvgRaster, FitsDrawingsWithinTheLongestSide) {
    struct Case {
        std::string size;
        std::uint32_t max_side;
        std::uint32_t width, height;
    };
    // The first document is beyond the pixel cap until it is fitted.
    const Case cases[] = {
        {"width=\"20000\" height=\"10000\"", 80, 80, 40},
        {"width=\"250\" height=\"125\"", 100, 100, 50},
        {"width=\"100\" height=\"100\"", 100, 100, 100},
        {"width=\"10.2\" height=\"0.3\"", 100, 11, 1},
        {"viewBox=\"0 0 30 15\"", 8000, 30, 15},
    };
    // A drawing within the limit is not enlarged: 20000 x 10000 takes the factor 80 / 20000 and
    // becomes 80 x 40, while 10.2 x 0.3 keeps its scale and has its sides rounded up to 11 x 1.
    // The last case has just a viewBox, which then gives the size.
    for (const Case& c : cases) {
        auto image = rasterize_svg(svg(c.size, "<rect width=\"5\" height=\"5\"/>"), SvgFit{c.max_side});
        ASSERT_TRUE(image.has_value()) << c.size << ": " << image.error().what();
        EXPECT_EQ(image->width, c.width) << c.size;
        EXPECT_EQ(image->height, c.height) << c.size;
    }
    // Drawings keep at most 8000 pixels a side unless told otherwise.
    auto wide = rasterize_svg(svg("width=\"20000\" height=\"10\"", "<rect width=\"5\" height=\"5\"/>"), SvgFit{});
    ASSERT_TRUE(wide.has_value()) << wide.error().what();
    EXPECT_EQ(wide->width, 8000u);
    EXPECT_EQ(wide->height, 4u);
}

TEST(SvgRaster, UntrustedDocumentsLoadNothingFromOutside) {
    test_support::TempDir dir;
    const auto red = dir / "red.png";
    // A real red picture must be there, otherwise a blank result would prove nothing. The document
    // names it in two ways, as a file URL and as a plain path.
    test_support::write_file(red, samples::png8(1, 1, 3, Bytes{255, 0, 0}));
    const Bytes doc = svg("width=\"4\" height=\"4\"",
                          "<image width=\"4\" height=\"4\" xlink:href=\"file://" + red.string() + "\"/>"
                          "<image width=\"4\" height=\"4\" href=\"" + red.string() + "\"/>");
    auto image = rasterize_svg(doc, SvgScale{1.0f});
    // An image that may not be loaded is left out; the drawing itself still succeeds.
    ASSERT_TRUE(image.has_value()) << image.error().what();
    for (std::uint8_t sample : image->pixels) ASSERT_EQ(sample, 0) << "an outside file was drawn";
}

TEST(SvgRaster, Errors) {
    EXPECT_FALSE(rasterize_svg(test_support::bytes_of("this is not svg"), SvgScale{1.0f}).has_value());
    EXPECT_FALSE(rasterize_svg(Bytes{}, SvgScale{1.0f}).has_value());
    // 1000 * 100 gives 100000 pixels a side: the message names the scaled size, not the document's
    // own.
    auto huge = rasterize_svg(svg("width=\"1000\" height=\"1000\"", ""), SvgScale{100.0f});
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error().what(), "The SVG image is too large: 100000x100000 pixels");
    const Bytes square = svg("width=\"10\" height=\"10\"", "");
    // NaN needs a case of its own: it compares false with every number, so a check such as factor
    // <= 0 lets it pass.
    for (float factor : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        auto refused = rasterize_svg(square, SvgScale{factor});
        ASSERT_FALSE(refused.has_value()) << factor;
        EXPECT_EQ(refused.error().what(), "Failed to create pixmap") << factor;
    }
}

TEST(SvgRaster, AScaledCanvasKeepsItsSizeAndOneScale) {
    const Bytes doc = svg("width=\"20\" height=\"10\"", "<rect width=\"20\" height=\"10\" fill=\"#ff0000\"/>");
    // Drawn at half size into a larger canvas: the rest stays transparent.
    auto image = rasterize_svg(doc, SvgScaledCanvas{15, 8, 0.5f});
    ASSERT_TRUE(image.has_value()) << image.error().what();
    EXPECT_EQ(image->width, 15u);
    EXPECT_EQ(image->height, 8u);
    // The drawing covers 10 x 5 of the 15 x 8 pixels. The first probe is its lower right corner,
    // the others lie to the right of it and below it; a drawing stretched to the canvas would
    // colour all three.
    EXPECT_EQ(pixel(*image, 9, 4), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*image, 11, 4)[3], 0);
    EXPECT_EQ(pixel(*image, 5, 6)[3], 0);
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_FALSE(rasterize_svg(doc, SvgScaledCanvas{15, 8, bad}).has_value());
    }
}

// Where two images of the same size differ: the number of samples and the largest
// difference of one sample.
struct ImageDifference {
    std::size_t samples = 0;
    int largest = 0;
};
// Counts samples, not pixels, so one pixel can add up to four. The loop stops at the end of the
// shorter image and reports nothing for the rest, so width, height and layout have to be compared
// as well.
ImageDifference image_difference(const DynamicImage& a, const DynamicImage& b) {
    ImageDifference d;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        const int delta = std::abs(int{a.pixels[i]} - int{b.pixels[i]});
        if (delta == 0) continue;
        ++d.samples;
        d.largest = std::max(d.largest, delta);
    }
    return d;
}

TEST(SvgRaster, BandsDrawTheOnePassPixels) {
    // Shapes, strokes, curves, a rotation, transparency, a group with opacity and text,
    // many of them across the rows where bands meet, at scales that put edges between
    // pixels.
    std::string body = "<rect width=\"140\" height=\"230\" fill=\"#ffffff\" fill-opacity=\"0.7\"/>";
    // The remainders keep the line ends within the 230 rows and the circle centres within the 140
    // columns. For i = 25 the line runs from (75, 125) to (90, 5.5), since 7 * 25 + 60 = 235 wraps
    // to 5 and .5 is put after it as text.
    for (int i = 0; i < 40; ++i) {
        body += "<line x1=\"" + std::to_string(3 * i) + "\" y1=\"" + std::to_string(5 * i % 230) + "\" x2=\"" +
                std::to_string(140 - 2 * i) + "\" y2=\"" + std::to_string((7 * i + 60) % 230) +
                ".5\" stroke=\"#3060ff\" stroke-width=\"1.7\"/>";
        body += "<circle cx=\"" + std::to_string(11 * i % 140) + ".3\" cy=\"" + std::to_string(6 * i + 1) +
                "\" r=\"4.6\" fill=\"#202020\" stroke=\"#ffffff\"/>";
    }
    // The opacity belongs to the group, which is blended as a whole. The rotation turns the
    // rectangle about its own centre, (50, 55).
    body += "<g opacity=\"0.6\"><rect x=\"20\" y=\"40\" width=\"60\" height=\"30\" fill=\"#e0a000\" "
            "transform=\"rotate(30 50 55)\"/></g>";
    body += "<text x=\"10\" y=\"120\" font-family=\"sans-serif\" font-size=\"14\">Room 12 → Lobby</text>";
    body += "<text x=\"30\" y=\"63\" font-family=\"sans-serif\" font-size=\"21\">Hall</text>";
    const Bytes doc = svg("width=\"140\" height=\"230\"", body);
    struct BandCase {
        const char* name;
        SvgTarget target;
        SvgAlpha alpha;
    };
    // At 2.2 the drawing is 308 x 506 and at 1.17 about 164 x 269, so both canvases keep an empty
    // margin. Fitting scales by 220 / 230, as the height is the longer side.
    const BandCase cases[] = {
        {"at the document size", SvgScale{1.0f}, SvgAlpha::Straight},
        {"scaled up, premultiplied", SvgScaledCanvas{310, 509, 2.2f}, SvgAlpha::Premultiplied},
        {"scaled down into a larger canvas", SvgScaledCanvas{200, 300, 1.17f}, SvgAlpha::Straight},
        {"fitted", SvgFit{220}, SvgAlpha::Premultiplied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto one_pass = rasterize_svg(doc, c.target, c.alpha);
        ASSERT_TRUE(one_pass.has_value()) << one_pass.error().what();
        // The 230 rows of the document do not divide evenly by 3, 8 or 50. The number of threads
        // must not show in the picture.
        for (std::size_t threads : {1u, 2u, 3u, 8u, 50u}) {
            SCOPED_TRACE(threads);
            const auto bands = rasterize_svg_in_bands(doc, c.target, c.alpha, SvgBands{threads, nullptr});
            ASSERT_TRUE(bands.has_value()) << bands.error().what();
            EXPECT_EQ(bands->width, one_pass->width);
            EXPECT_EQ(bands->height, one_pass->height);
            EXPECT_EQ(bands->layout, one_pass->layout);
            const ImageDifference d = image_difference(*bands, *one_pass);
            // There is no tolerance: a single sample off by one fails the test, and the largest
            // difference only informs the message.
            EXPECT_EQ(d.samples, 0u) << "largest difference " << d.largest;
        }
    }
}

TEST(SvgRaster, BandsFailAsTheOnePassDoes) {
    const Bytes square = svg("width=\"10\" height=\"10\"", "");
    struct FailCase {
        const char* name;
        Bytes doc;
        SvgTarget target;
    };
    const FailCase cases[] = {
        {"not svg", test_support::bytes_of("this is not svg"), SvgScale{1.0f}},
        {"empty", Bytes{}, SvgScale{1.0f}},
        {"too large", svg("width=\"1000\" height=\"1000\"", ""), SvgScale{100.0f}},
        {"no scale", square, SvgScaledCanvas{15, 8, 0.0f}},
        {"not a number", square, SvgScale{std::numeric_limits<float>::quiet_NaN()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto one_pass = rasterize_svg(c.doc, c.target);
        const auto bands = rasterize_svg_in_bands(c.doc, c.target, SvgAlpha::Straight, SvgBands{4, nullptr});
        // Both are asserted before error() is called, which needs a result without a value.
        ASSERT_FALSE(one_pass.has_value());
        ASSERT_FALSE(bands.has_value());
        EXPECT_EQ(bands.error().what(), one_pass.error().what());
    }
}

// A drawing whose elements nest `depth` deep (the root and the red square included),
// as CAD programs write them; `inside` goes into the innermost group.
Bytes deep_svg(std::size_t depth, const std::string& before = "", const std::string& inside = "") {
    std::string text = before + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">";
    // The loop starts at 2 to allow for the root and the rectangle: depth 654 means 652 groups.
    // What goes inside stands beside the rectangle, so an element without children there adds no
    // level.
    for (std::size_t i = 2; i < depth; ++i) text += "<g>";
    text += inside + "<rect width=\"4\" height=\"4\" fill=\"#ff0000\"/>";
    for (std::size_t i = 2; i < depth; ++i) text += "</g>";
    return test_support::bytes_of(text + "</svg>");
}

TEST(SvgRaster, DeepDrawingsAreReadWithinThePlannersOwnCaps) {
    // The XML parser's own limit is 256; beyond it a document is read again with that
    // limit lifted, but only within the planner's caps: 1024 deep, entities bounded.
    std::string laughs = "<!DOCTYPE svg [<!ENTITY l0 \"lollollollollollollollollollol\">";
    // Each entity holds ten references to the one before, so l9 stands for 10^9 copies of the 30
    // characters of l0, while the declarations take up a few hundred bytes.
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>";
    struct Case {
        const char* name;
        Bytes svg;
        std::optional<std::string> error;
    };
    // The last case cuts six bytes off this document, the closing tag of the root. The text left
    // has 61 + 652 * 3 + 43 + 652 * 4 = 4668 characters, the column in the expected message.
    // Column 2580 likewise is where the reference to l9 starts. Both move when the text made by
    // deep_svg changes.
    const Bytes deep = deep_svg(654);
    const Case cases[] = {
        {"200 deep", deep_svg(200), std::nullopt},
        {"257 deep", deep_svg(257), std::nullopt},
        {"654 deep", deep_svg(654), std::nullopt},
        {"1024 deep", deep_svg(1024), std::nullopt},
        {"1025 deep", deep_svg(1025), "the document nests elements deeper than 1024"},
        // Shown, the runaway text is stopped at the length of one run; not shown, by the
        // bound on the entities' expansion.
        {"654 deep with runaway entities", deep_svg(654, laughs, "<text>&l9;</text>"),
         "a text of the document holds more than 500 characters"},
        {"654 deep with runaway entities not shown", deep_svg(654, laughs, "<desc>&l9;</desc>"),
         "XML error at line 1, column 2580: limit on input amplification factor (from DTD and entities) breached"},
        {"654 deep, not closed", Bytes(deep.begin(), deep.end() - 6),
         "XML error at line 1, column 4668: no element found"},
    };
    for (const Case& c : cases) {
        auto size = svg_document_size(c.svg);
        auto drawn = rasterize_svg(c.svg, SvgFit{});
        auto banded = rasterize_svg_in_bands(c.svg, SvgFit{}, SvgAlpha::Straight, SvgBands{3});
        if (c.error) {
            // A call that succeeded puts a null pointer in the list, so the assertion fails unless
            // all three calls were refused. This way error() is read only from failed results.
            for (const auto* error : {size ? nullptr : &size.error(), drawn ? nullptr : &drawn.error(),
                                      banded ? nullptr : &banded.error()}) {
                ASSERT_NE(error, nullptr) << c.name;
                EXPECT_EQ(error->message, *c.error) << c.name;
            }
            continue;
        }
        ASSERT_TRUE(size.has_value()) << c.name << ": " << size.error().what();
        EXPECT_EQ(size->width, 4.0) << c.name;
        ASSERT_TRUE(drawn.has_value()) << c.name << ": " << drawn.error().what();
        // The pixel in the far corner shows that the red square, the innermost element, was
        // reached and fills the canvas.
        EXPECT_EQ(pixel(*drawn, 3, 3), (std::array<int, 4>{255, 0, 0, 255})) << c.name;
        ASSERT_TRUE(banded.has_value()) << c.name << ": " << banded.error().what();
        EXPECT_EQ(banded->pixels, drawn->pixels) << c.name;
    }
}

// librsvg reads no document before the planner's own reading has: documents its own
// limits take in, whose entities or texts would take minutes and gigabytes to lay out,
// are refused at once, the size, the picture and the banded picture alike.
TEST(SvgRaster, DocumentsBeyondThePlannersLimitsNeverReachLibrsvg) {
    // The entity's value stands between single quotes, so it must not contain one. The red square
    // follows the body, so one pixel tells whether an accepted document was drawn to its end.
    const auto document = [](const std::string& entity, const std::string& body) {
        return test_support::bytes_of("<!DOCTYPE svg [<!ENTITY e '" + entity +
                                      "'>]><svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>" + body +
                                      "<rect width='4' height='4' fill='red'/></svg>");
    };
    const auto times = [](const std::string& piece, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += piece;
        return out;
    };
    const std::string run_error = "a text of the document holds more than 500 characters";
    struct Case {
        const char* name;
        Bytes svg;
        std::optional<std::string> error;  // nothing: drawn
    };
    // The first case expands 10,000 characters 1000 times. In the fourth, each label has 450
    // characters, below the limit for one text, but 223 of them make 100,350, over the limit for
    // all; 222 would make 99,900. The Latin-1 drawing has a lone byte E9, which is not valid
    // UTF-8, so it reads only if the declared encoding is followed.
    const Case cases[] = {
        {"10 MB of entities in a description", document(std::string(10'000, 'x'), "<desc>" + times("&e;", 1000) + "</desc>"),
         "limit on input amplification factor (from DTD and entities) breached"},
        {"an entity making a label of 3,000 characters", document(std::string(1000, 'x'), "<text>&e;&e;&e;</text>"),
         run_error},
        {"a plain label of 501 characters", document("", "<text>" + std::string(501, 'x') + "</text>"), run_error},
        {"labels expanded many times over", document(std::string(450, 'x'), times("<text y='4'>&e;</text>", 223)),
         "the document's texts hold more than 100000 characters"},
        {"labels within the limits", document("Ward 2", times("<text y='4'>&e;</text>", 10)), std::nullopt},
        {"a Latin-1 drawing", test_support::bytes_of("<?xml version='1.0' encoding='ISO-8859-1'?><svg "
                                                     "xmlns='http://www.w3.org/2000/svg' width='8' height='8'><text>"
                                                     "Caf\xE9</text><rect width='4' height='4' fill='red'/></svg>"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto size = svg_document_size(c.svg);
        const auto drawn = rasterize_svg(c.svg, SvgFit{});
        const auto banded = rasterize_svg_in_bands(c.svg, SvgFit{}, SvgAlpha::Straight, SvgBands{2});
        if (!c.error) {
            ASSERT_TRUE(drawn.has_value()) << c.name << ": " << drawn.error().what();
            EXPECT_EQ(pixel(*drawn, 1, 1), (std::array<int, 4>{255, 0, 0, 255})) << c.name;
            EXPECT_TRUE(size.has_value()) << c.name;
            EXPECT_TRUE(banded.has_value()) << c.name;
            continue;
        }
        for (const auto* error : {size ? nullptr : &size.error(), drawn ? nullptr : &drawn.error(),
                                  banded ? nullptr : &banded.error()}) {
            ASSERT_NE(error, nullptr) << c.name;
            // Only a part of the message is compared, since XML errors begin with a line and
            // column that depend on the document's text.
            EXPECT_THAT(error->message, testing::HasSubstr(*c.error)) << c.name;
        }
    }
}

}  // namespace svg_raster_test
