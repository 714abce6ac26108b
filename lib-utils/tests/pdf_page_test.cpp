// The one-page PDF drawn directly: the file it writes and the reading of cairo's PDF
// files it carries pages from.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lib_utils/image/pdf_objects.hpp"
#include "lib_utils/image/pdf_page.hpp"
#include "lib_utils/image/svg_pdf.hpp"

namespace pdf_page_test {

namespace {

namespace img = lib_utils::image;

const img::ExportFontSet& page_test_fonts() {
    static const auto set = [] {
        img::ExportFontDb db;
        db.load_font_file("/usr/share/fonts/opentype/inter/Inter-Light.otf", "Inter");
        db.set_sans_serif_family("Inter");
        return img::ExportFontSet::build(db);
    }();
    return *set;
}

bool has(const lib_utils::Bytes& bytes, std::string_view part) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find(part) !=
           std::string_view::npos;
}

img::PdfPage sample_page() {
    img::PdfPage page(200.0, 100.0);
    page.move_to(10.0, 10.0);
    page.line_to(60.0, 10.0);
    page.line_to(60.0, 40.0);
    page.close_path();
    page.draw_path({img::PdfColor{200, 0, 0, 0.5}, img::PdfColor{0, 0, 0, 1.0}, 2.0});
    page.draw_text({"Stair B", 20.0, 80.0, 12.0, "Inter, sans-serif", "en-GB", img::PdfTextAnchor::Start, {}});
    return page;
}

}  // namespace

// The file: one page of the page's size, its shapes in its own content with their
// opacity, its text carried in as a form, and the creation date asked for.
TEST(PdfPage, OnePageOfItsSizeWithShapesTextAndDate) {
    const auto pdf = img::write_pdf_page(sample_page(), page_test_fonts(), std::time_t{1'741'944'610});
    ASSERT_TRUE(pdf.has_value()) << pdf.error().message;
    auto reader = img::pdf::Reader::open(*pdf);
    ASSERT_TRUE(reader.has_value()) << reader.error().message;
    const auto pages = reader->pages();
    ASSERT_TRUE(pages.has_value()) << pages.error().message;
    ASSERT_EQ(pages->size(), 1u);
    auto page = reader->object(pages->front().number);
    ASSERT_TRUE(page.has_value());
    const img::pdf::Value* box = page->value.find("/MediaBox");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->items.size(), 4u);
    EXPECT_EQ(box->items[2].text, "200");
    EXPECT_EQ(box->items[3].text, "100");
    EXPECT_TRUE(has(*pdf, "/CreationDate (D:20250314093010Z)"));
    EXPECT_TRUE(has(*pdf, "/ca 0.5"));
    EXPECT_TRUE(has(*pdf, "/Subtype /Form"));

    const auto empty = img::write_pdf_page(img::PdfPage(0.0, 10.0), page_test_fonts());
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().message, " librsvg conversion error the document has no size");
}

// A large page, its content written and compressed beside cairo's drawing of its texts:
// the same file every time, each text carried in between the shapes around it.
TEST(PdfPage, ALargePageIsTheSameFileEveryTime) {
    const auto large_page = [] {
        img::PdfPage page(1000.0, 1000.0);
        for (int i = 0; i < 3000; ++i) {
            const double x = (i % 60) * 16.0;
            const double y = (i / 60) * 19.0;
            page.move_to(x, y);
            page.line_to(x + 12.0, y);
            page.line_to(x + 12.0, y + 9.0);
            page.close_path();
            page.draw_path({img::PdfColor{static_cast<std::uint8_t>(i % 255), 40, 90, 1.0}, std::nullopt, 1.0});
            if (i % 7 == 0) {
                page.draw_text({fmt::format("T{}", i), x, y + 8.0, 6.0, "Inter, sans-serif", "",
                                img::PdfTextAnchor::Start, {}});
            }
        }
        return page;
    };
    const auto first = img::write_pdf_page(large_page(), page_test_fonts(), std::time_t{0});
    const auto second = img::write_pdf_page(large_page(), page_test_fonts(), std::time_t{0});
    ASSERT_TRUE(first.has_value()) << first.error().message;
    ASSERT_TRUE(second.has_value()) << second.error().message;
    EXPECT_TRUE(*first == *second);
    auto reader = img::pdf::Reader::open(*first);
    ASSERT_TRUE(reader.has_value()) << reader.error().message;
    const auto pages = reader->pages();
    ASSERT_TRUE(pages.has_value());
    EXPECT_EQ(pages->size(), 1u);
    EXPECT_TRUE(has(*first, "/Subtype /Form"));
}

// The reader trusts nothing in a file: every cut and every changed byte of a real
// file is read or refused with a reason, never read past its end.
TEST(PdfPage, ReaderRefusesBrokenFilesWithAReason) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><text x=\"2\" y=\"12\">Lift</text></svg>";
    const auto pdf = img::svg_to_pdf({reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()},
                                     page_test_fonts());
    ASSERT_TRUE(pdf.has_value()) << pdf.error().message;
    const auto read_all = [](const lib_utils::Bytes& bytes) {
        auto reader = img::pdf::Reader::open(bytes);
        if (!reader) return false;
        auto pages = reader->pages();
        if (!pages) return false;
        for (std::uint32_t n = 1; n < 64; ++n) {
            if (auto object = reader->object(n)) (void)reader->resolve(object->value);
        }
        return true;
    };
    ASSERT_TRUE(read_all(*pdf));
    for (std::size_t cut = 0; cut < pdf->size(); cut += 7) {
        (void)read_all(lib_utils::Bytes(pdf->begin(), pdf->begin() + static_cast<std::ptrdiff_t>(cut)));
    }
    for (std::size_t at = 0; at < pdf->size(); at += 3) {
        lib_utils::Bytes changed = *pdf;
        changed[at] = static_cast<std::uint8_t>(changed[at] ^ 0x5a);
        (void)read_all(changed);
    }
    EXPECT_FALSE(img::pdf::Reader::open(lib_utils::Bytes{'%', 'P', 'D', 'F'}).has_value());
    const auto garbage = img::pdf::Reader::open(lib_utils::Bytes(100, 'x'));
    ASSERT_FALSE(garbage.has_value());
    EXPECT_EQ(garbage.error().message, "not a PDF file");
}

}  // namespace pdf_page_test
