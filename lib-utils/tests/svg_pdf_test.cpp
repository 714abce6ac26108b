// Documents leaving the planner: Base64 and PNG for images inside SVG documents, SVG
// converted to PDF with a private font set (checked with poppler's tools), and SVG text
// rasterised with such a set.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib_utils/base64.hpp"
#include "lib_utils/image/decode.hpp"
#include "lib_utils/image/png_encode.hpp"
#include "lib_utils/image/export_font_scope.hpp"
#include "lib_utils/image/svg_pdf.hpp"
#include "lib_utils/image/svg_raster.hpp"

namespace svg_pdf_test {

namespace {

namespace img = lib_utils::image;

lib_utils::Bytes pdf_test_bytes(std::string_view text) { return lib_utils::Bytes(text.begin(), text.end()); }

// The output of a poppler tool run on `pdf`; nothing when the tool is not installed.
std::optional<std::string> run_pdf_tool(const std::string& tool, const lib_utils::Bytes& pdf) {
    if (std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) != 0) return std::nullopt;
    // Tests run as processes of their own side by side: each process writes its own file.
    const std::string path = ::testing::TempDir() + "svg_pdf_test_" + std::to_string(::getpid()) + "_" + tool + ".pdf";
    {
        // The inner block closes the stream, and so flushes the file, before the tool opens it.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    }
    std::string output;
    // pdftotext writes to a file beside its input unless told otherwise; the dash sends the text
    // to standard output, where the pipe reads it. Error output is joined in, so a failed
    // expectation prints the tool's own complaint.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((tool + " '" + path + (tool == "pdftotext" ? "' - 2>&1" : "' 2>&1")).c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    std::array<char, 4096> chunk{};
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) output.append(chunk.data(), n);
    std::remove(path.c_str());
    return output;
}

// Built on the first call and shared by the later ones in the same process.
const img::ExportFontSet& pdf_test_fonts() {
    static const auto set = [] {
        img::ExportFontDb db;
        db.load_font_file("/usr/share/fonts/opentype/inter/Inter-Light.otf", "Inter");
        db.set_sans_serif_family("Inter");
        db.load_font_file("/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", "Noto Sans Arabic");
        db.load_font_file("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "Noto Sans JP", "Noto Sans CJK JP");
        // This file does not exist: building must go on without it, and its family must not appear
        // in the set, which TheFontSetHoldsOnlyItsOwnFiles checks by the name prefixes.
        db.load_font_file("/no/such/font.otf", "Missing");
        return img::ExportFontSet::build(db);
    }();
    return *set;
}

}  // namespace

TEST(Base64, EncodesTheStandardAlphabetWithFill) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // Three bytes make four characters; one byte left over makes two and a double fill, two left
    // over make three and a single fill. For f, 0x66, the bits 011001 give 25, which is Z, and the
    // remaining 10 padded with zeros gives 32, which is g. The last case reaches the values 62 and
    // 63 with bytes above 0x7F, where sign extension would spoil the result.
    const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},     {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="}};
    for (const Case& c : cases) EXPECT_EQ(lib_utils::base64_encode(pdf_test_bytes(c.in)), c.out) << c.in;
}

TEST(PngEncode, WritesImagesThatDecodeToTheSamePixels) {
    for (auto layout : {img::PixelLayout::Rgba8, img::PixelLayout::Rgb8, img::PixelLayout::L8}) {
        img::DynamicImage image = img::DynamicImage::blank(3, 2, layout);
        // Steps of 17 wrap around after 255, at i = 16, and give the Rgba8 image alpha values such
        // as 51 and 119, so partly transparent colours must survive as well.
        for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 17);
        auto png = img::encode_png(image);
        ASSERT_TRUE(png.has_value());
        auto decoded = img::decode_image(*png);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().what();
        EXPECT_EQ(*decoded, image);
    }
    auto empty = img::encode_png(img::DynamicImage{});
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().message, "failed to write image to buffer");
}

TEST(SvgPdf, ThePageIsTheViewBoxInPointsWithTheTextEmbedded) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100\">"
        "<rect width=\"50\" height=\"20\" fill=\"#1a3dcfff\"/>"
        "<text x=\"10\" y=\"60\" font-size=\"12\" font-family=\"Inter, Noto Sans JP, sans-serif\">Plan L0 \xE5\x9C\xB0</text>"
        "</svg>";
    auto pdf = img::svg_to_pdf(pdf_test_bytes(svg), pdf_test_fonts());
    ASSERT_TRUE(pdf.has_value()) << pdf.error().what();
    ASSERT_GT(pdf->size(), 5u);
    EXPECT_EQ(std::string(pdf->begin(), pdf->begin() + 5), "%PDF-");

    // Without poppler the test ends here as skipped; the check of the PDF header above has run by
    // then.
    const auto info = run_pdf_tool("pdfinfo", *pdf);
    if (!info) GTEST_SKIP() << "poppler-utils is not installed";
    // One unit of the viewBox is one point. Taken as CSS pixels at 96 per inch, the page would be
    // 150 x 75 points.
    EXPECT_NE(info->find(" 200 x 100 pts"), std::string::npos) << *info;
    EXPECT_NE(info->find("Pages:           1\n"), std::string::npos) << *info;
    const auto fonts = run_pdf_tool("pdffonts", *pdf);
    ASSERT_TRUE(fonts);
    // The first family of the list draws the Latin text and the second the character it lacks, so
    // both fonts must be embedded. The names are searched for within the output, as a PDF may put
    // a subset tag before them.
    EXPECT_NE(fonts->find("Inter-Light"), std::string::npos) << *fonts;
    EXPECT_NE(fonts->find("NotoSansCJKjp"), std::string::npos) << *fonts;
    const auto text = run_pdf_tool("pdftotext", *pdf);
    ASSERT_TRUE(text);
    // The text is found only if it was written as characters with a mapping to Unicode; glyphs
    // drawn as outlines would give nothing.
    EXPECT_NE(text->find("Plan L0 \xE5\x9C\xB0"), std::string::npos) << *text;
}

TEST(SvgPdf, ReportsDocumentsThatDoNotRead) {
    auto broken = img::svg_to_pdf(pdf_test_bytes("<svg"), pdf_test_fonts());
    ASSERT_FALSE(broken.has_value());
    EXPECT_FALSE(broken.error().message.empty());
    // The message must come from the reading before librsvg, whose errors start with this prefix,
    // leading space included.
    EXPECT_FALSE(broken.error().message.starts_with(" librsvg"));
    // Well-formed, but with neither width and height nor a viewBox there is no page size to take.
    auto sizeless = img::svg_to_pdf(pdf_test_bytes("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), pdf_test_fonts());
    ASSERT_FALSE(sizeless.has_value());
    EXPECT_EQ(sizeless.error().message, " librsvg conversion error the document has no size");
}

// The PDF conversion reads a document as the rasteriser does: the planner's own limits
// first, so a text librsvg would take minutes to lay out never reaches it.
TEST(SvgPdf, DocumentsBeyondThePlannersLimitsAreRefused) {
    // Each reference stands for one character, so the label has 1000 once expanded: the limit of
    // 500 counts the text after expansion.
    std::string uses;
    for (int i = 0; i < 1000; ++i) uses += "&e;";
    const auto long_label = img::svg_to_pdf(
        pdf_test_bytes("<!DOCTYPE svg [<!ENTITY e 'x'>]><svg xmlns='http://www.w3.org/2000/svg' width='8' "
                       "height='8'><text>" + uses + "</text></svg>"),
        pdf_test_fonts());
    ASSERT_FALSE(long_label.has_value());
    EXPECT_EQ(long_label.error().message, "a text of the document holds more than 500 characters");
}

TEST(SvgPdf, ADeepDrawingIsConverted) {
    // 654 elements deep, beyond the XML parser's own limit of 256, within the planner's
    // 1024; 1100 deep is beyond both.
    const auto deep = [](std::size_t groups) {
        // The root and the text element add two levels to the groups: 652 groups make 654.
        std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 20\">";
        for (std::size_t i = 0; i < groups; ++i) text += "<g>";
        text += "<text y=\"15\" font-size=\"10\">Deep</text>";
        for (std::size_t i = 0; i < groups; ++i) text += "</g>";
        return pdf_test_bytes(text + "</svg>");
    };
    auto pdf = img::svg_to_pdf(deep(652), pdf_test_fonts());
    ASSERT_TRUE(pdf.has_value()) << pdf.error().what();
    EXPECT_TRUE(std::string(pdf->begin(), pdf->begin() + 5) == "%PDF-");
    // Without poppler just this check falls away; the refusal below is still tested.
    if (const auto text = run_pdf_tool("pdftotext", *pdf)) {
        EXPECT_NE(text->find("Deep"), std::string::npos) << *text;
    }
    auto too_deep = img::svg_to_pdf(deep(1100), pdf_test_fonts());
    ASSERT_FALSE(too_deep.has_value());
    EXPECT_EQ(too_deep.error().message, "the document nests elements deeper than 1024");
}

TEST(SvgPdf, TheFontSetHoldsOnlyItsOwnFiles) {
    const auto families = pdf_test_fonts().families();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(families.empty());
    for (const auto& family : families) {
        EXPECT_TRUE(family.starts_with("Inter") || family.starts_with("Noto Sans")) << family;
    }
}

TEST(SvgRaster, TextInAnExportFontScopeUsesTheSetsFontsOnly) {
    // A family only the set knows (its file's face aliased to it), and the face's own name.
    img::ExportFontDb db;
    db.load_font_file("/usr/share/fonts/opentype/inter/Inter-Light.otf", "Planner Export Face", "Inter");
    const auto fonts = img::ExportFontSet::build(db);
    const auto draw = [](const std::string& family, const img::ExportFontSet* set) {
        const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"60\">"
                                "<text x=\"4\" y=\"44\" font-family=\"" + family +
                                "\" font-size=\"40\">Wg&amp;Rk</text></svg>";
        // The optional keeps the scope alive until the lambda returns, over the whole rasterising,
        // and a null set draws with no scope at all.
        std::optional<img::ExportFontScope> scope;
        if (set != nullptr) scope.emplace(*set);
        auto image = img::rasterize_svg(pdf_test_bytes(svg), img::SvgScale{1.0f});
        EXPECT_TRUE(image.has_value());
        return image ? image->pixels : std::vector<std::uint8_t>{};
    };
    const auto in_set = draw("Planner Export Face", fonts.get());
    ASSERT_FALSE(in_set.empty());
    // The background is transparent, all zeros, so a nonzero byte means that something was drawn.
    EXPECT_TRUE(std::any_of(in_set.begin(), in_set.end(), [](std::uint8_t v) { return v != 0; })) << "text drawn";
    // The set's one face stands for every family inside it; outside, the system falls back.
    EXPECT_EQ(draw("Inter", fonts.get()), in_set);
    // Were the scope of the earlier calls still in force here, this picture would equal the first.
    EXPECT_NE(draw("Planner Export Face", nullptr), in_set);
}

}  // namespace svg_pdf_test
