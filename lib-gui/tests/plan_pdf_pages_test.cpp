// The plan's PDF drawn straight from its element tree against the PDF librsvg makes of
// the plan's written SVG: the same page, pixel for pixel within a small tolerance when
// rendered by poppler, the same extractable text and the same fonts, embedded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib_gui/plan/exporter/pdf_drawing.hpp"
#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/plan_files.hpp"
#include "lib_gui/plan/exporter/svg_document.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/image/pdf_page.hpp"
#include "lib_utils/image/svg_pdf.hpp"

namespace plan_pdf_pages_test {

namespace {

namespace ex = lib_gui::plan::exporter;
using lib_geometry::Color32;
using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_model::path::PathPointKind;

bool poppler_installed() { return std::system("command -v pdftoppm > /dev/null 2>&1") == 0; }

// Runs `command` with "{pdf}" replaced by a file holding `pdf`; its standard output.
std::string with_pdf_file(const lib_utils::Bytes& pdf, const std::string& command, const std::string& tag) {
    // Tests run as processes of their own side by side: each process writes its own file.
    const std::string path = ::testing::TempDir() + fmt::format("plan_pdf_pages_{}_{}.pdf", ::getpid(), tag);
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    }
    std::string line = command;
    line.replace(line.find("{pdf}"), 5, "'" + path + "'");
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(line.c_str(), "r"), pclose);
    if (pipe) {
        std::array<char, 65536> chunk{};
        while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) output.append(chunk.data(), n);
    }
    std::remove(path.c_str());
    return output;
}

struct Raster {
    int width = 0;
    int height = 0;
    std::string rgb;
};

// The page rendered by pdftoppm as a binary PPM ("P6"), 1200 pixels along its longer side.
std::optional<Raster> render(const lib_utils::Bytes& pdf, const std::string& tag) {
    const std::string ppm = with_pdf_file(pdf, "pdftoppm -scale-to 1200 -aa yes -aaVector yes {pdf} 2>/dev/null", tag);
    std::istringstream in(ppm);
    std::string magic;
    Raster out;
    int depth = 0;
    in >> magic >> out.width >> out.height >> depth;
    if (magic != "P6" || depth != 255) return std::nullopt;
    in.get();
    out.rgb.assign(std::istreambuf_iterator<char>(in), {});
    if (out.rgb.size() != static_cast<std::size_t>(out.width) * out.height * 3) return std::nullopt;
    return out;
}

// The fonts a PDF uses as pdffonts lists them: name (subset tag removed), type and
// whether it is embedded, cut at the columns its rule of dashes marks.
std::set<std::string> fonts_of(const lib_utils::Bytes& pdf, const std::string& tag) {
    std::istringstream lines(with_pdf_file(pdf, "pdffonts {pdf} 2>&1", tag));
    std::set<std::string> out;
    std::string line;
    std::vector<std::pair<std::size_t, std::size_t>> columns;
    const auto trimmed = [](std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    while (std::getline(lines, line)) {
        if (columns.empty()) {
            if (!line.starts_with("---")) continue;
            for (std::size_t at = 0; at < line.size();) {
                const std::size_t end = std::min(line.find(' ', at), line.size());
                columns.emplace_back(at, end - at);
                at = end + 1;
            }
            continue;
        }
        if (columns.size() < 4 || line.size() < columns[3].first) continue;
        std::string name = trimmed(line.substr(columns[0].first, columns[0].second));
        if (const auto plus = name.find('+'); plus != std::string::npos) name = name.substr(plus + 1);
        out.insert(fmt::format("{} | {} | emb {}", name, trimmed(line.substr(columns[1].first, columns[1].second)),
                               trimmed(line.substr(columns[3].first, columns[3].second))));
    }
    return out;
}

// The text pdftotext extracts in its layout, line by line, each run of blanks made one
// (how many blanks it puts between words depends on how the words were written).
std::string text_of(const lib_utils::Bytes& pdf, const std::string& tag) {
    const std::string text = with_pdf_file(pdf, "pdftotext -layout {pdf} - 2>&1", tag);
    std::string out;
    for (const char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) continue;
        if (c == '\n' && !out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    return out;
}

// A level of 120 × 80 m with every kind of point, labelled in Latin, Arabic and
// Chinese, joined by segments, and signs of three types, one of them translucent,
// turned every way.
struct PlanPagesFixture {
    model_fixture::SmallModel small;
    lib_settings::settings::Settings settings;
    lib_settings::report_export::ReportExportSettings flags;

    PlanPagesFixture() {
        small.model.levels.find_mut(small.ground)->ms_rect = Rect{{0.0f, 0.0f}, {120.0f, 80.0f}};
        settings.project.base_size_factor = 0.04f;  // labels large enough to compare
        small.model.sign_types.get_mut(small.single)->color = Color32(200, 30, 30, 255);
        small.model.sign_types.get_mut(small.double_sided)->color = Color32(20, 60, 220, 140);
        const char* names[] = {"Main entrance", "\xD9\x85\xD8\xAF\xD8\xAE\xD9\x84", "\xE5\x85\xA5\xE5\x8F\xA3",
                               "Radiology & X-ray", "Ward 7 \xE2\x80\x94 caf\xC3\xA9"};
        std::vector<lib_model::graph::NodeIndex> decisions;
        for (int i = 0; i < 5; ++i) {
            const auto target = small.point(Pos2{10.0f + 24.0f * i, 12.0f + 9.0f * (i % 3)}, PathPointKind::TargetPoint);
            lib_model::dest_dict::model::Destination destination;
            destination.msg.text = names[i];
            const auto id = small.model.destination_dictionary_mut().insert_destination(std::move(destination));
            (*small.model.pathpoint_mut(target))->destination_id = id;
            const auto decision = small.point(Pos2{14.0f + 24.0f * i, 45.0f + 6.0f * (i % 2)});
            const auto support = small.point(Pos2{18.0f + 24.0f * i, 70.0f}, PathPointKind::PathPoint);
            small.join(target, decision);
            small.join(decision, support);
            if (!decisions.empty()) small.join(decisions.back(), decision);
            decisions.push_back(decision);
            small.sign(decision, i % 2 == 0 ? small.single : small.double_sided, 0.4f * static_cast<float>(i));
        }
        flags.include_signs = flags.include_paths = true;
        flags.include_target_points = flags.include_target_labels = flags.include_target_associations = true;
        flags.include_decision_points = flags.include_decision_labels = flags.include_decision_associations = true;
    }

    ex::PlanSource source() {
        return ex::PlanSource{small.ground, lib_model::commands::ModelHandle(std::move(small.model)),
                              lib_utils::Shared<lib_settings::settings::Settings>(settings)};
    }
};

// The two routes' PDFs of the fixture's plan.
struct TwoPdfs {
    lib_utils::Bytes direct;
    lib_utils::Bytes through_svg;
};

TwoPdfs both_routes(PlanPagesFixture& f) {
    const ex::PlanSource source = f.source();
    const ex::PlanExportOptions options{nullptr, f.flags, std::nullopt};
    auto direct = ex::export_to_pdf_bytes_with_options(source, options);
    EXPECT_TRUE(direct.has_value()) << direct.error().what();
    auto svg = ex::export_to_svg_string_with_options(source, options);
    EXPECT_TRUE(svg.has_value()) << svg.error().what();
    if (!direct || !svg) return {};
    auto through_svg = lib_utils::image::svg_to_pdf(
        {reinterpret_cast<const std::uint8_t*>(svg->data()), svg->size()}, ex::export_font_set());
    EXPECT_TRUE(through_svg.has_value()) << through_svg.error().what();
    if (!through_svg) return {};
    return {std::move(*direct), std::move(*through_svg)};
}

// The pages look the same: the same size, at most 0.3 % of the pixels off by more than
// a quarter of the range in a channel (edges anti-aliased a little differently), and
// the whole within a mean difference of 1 %.
void expect_same_pages(const TwoPdfs& pdfs) {
    const auto a = render(pdfs.direct, "direct");
    const auto b = render(pdfs.through_svg, "svg");
    ASSERT_TRUE(a && b);
    std::size_t off = 0;
    double total = 0.0;
    std::size_t inked = 0;
    for (std::size_t p = 0; p < a->rgb.size(); p += 3) {
        int worst = 0;
        bool ink = false;
        for (std::size_t c = 0; c < 3; ++c) {
            const int x = static_cast<unsigned char>(a->rgb[p + c]);
            const int y = static_cast<unsigned char>(b->rgb[p + c]);
            worst = std::max(worst, std::abs(x - y));
            total += std::abs(x - y);
            ink = ink || y < 250;
        }
        if (worst > 64) ++off;
        if (ink) ++inked;
    }
    const double pixels = static_cast<double>(a->rgb.size() / 3);
    EXPECT_GT(inked, pixels * 0.01) << "the page is nearly blank: the comparison shows nothing";
    EXPECT_LE(static_cast<double>(off), pixels * 0.003) << off << " of " << pixels << " pixels differ";
    EXPECT_LE(total / static_cast<double>(a->rgb.size()), 2.55);
}

void expect_same_text_and_fonts(const TwoPdfs& pdfs) {
    EXPECT_EQ(text_of(pdfs.direct, "direct"), text_of(pdfs.through_svg, "svg"));
    const auto direct_fonts = fonts_of(pdfs.direct, "direct");
    EXPECT_EQ(direct_fonts, fonts_of(pdfs.through_svg, "svg"));
    EXPECT_FALSE(direct_fonts.empty());
    for (const std::string& font : direct_fonts) EXPECT_TRUE(font.ends_with("emb yes")) << font;
}

}  // namespace

TEST(PlanPdfPages, EveryLayerMatchesThePdfOfTheWrittenSvg) {
    if (!poppler_installed()) GTEST_SKIP() << "poppler-utils is not installed";
    PlanPagesFixture f;
    const TwoPdfs pdfs = both_routes(f);
    ASSERT_FALSE(pdfs.direct.empty());
    expect_same_pages(pdfs);
    expect_same_text_and_fonts(pdfs);
    const std::string text = text_of(pdfs.direct, "direct");
    EXPECT_NE(text.find("Main entrance"), std::string::npos) << text;
}

// Under the plan: a picture (scaled, its aspect kept) and a vector drawing with shapes
// and text of its own.
TEST(PlanPdfPages, DrawingsUnderThePlanMatch) {
    if (!poppler_installed()) GTEST_SKIP() << "poppler-utils is not installed";
    {
        PlanPagesFixture f;
        auto image = lib_utils::image::DynamicImage::blank(240, 120, lib_utils::image::PixelLayout::Rgba8);
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                std::uint8_t* px = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
                px[0] = static_cast<std::uint8_t>(x);
                px[1] = static_cast<std::uint8_t>(255 - y * 2);
                px[2] = static_cast<std::uint8_t>((x / 20 + y / 20) % 2 ? 200 : 40);
                px[3] = 255;
            }
        }
        f.small.model.levels.find_mut(f.small.ground)->drawing = lib_model::level::drawing::Drawing{
            lib_model::level::drawing::DrawingImage::dyn_image(image), std::nullopt};
        SCOPED_TRACE("picture");
        const TwoPdfs pdfs = both_routes(f);
        ASSERT_FALSE(pdfs.direct.empty());
        expect_same_pages(pdfs);
        expect_same_text_and_fonts(pdfs);
    }
    {
        PlanPagesFixture f;
        const std::string drawing =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"160\" viewBox=\"0 0 240 160\">"
            "<rect x=\"5\" y=\"5\" width=\"230\" height=\"150\" fill=\"#eef\" stroke=\"#335\" stroke-width=\"3\"/>"
            "<path d=\"M20 80 L220 80 M120 10 V150\" stroke=\"#999\" stroke-width=\"2\"/>"
            "<text x=\"30\" y=\"40\" font-size=\"14\">Plant room</text></svg>";
        f.small.model.levels.find_mut(f.small.ground)->drawing = lib_model::level::drawing::Drawing{
            lib_model::level::drawing::DrawingImage::svg(
                lib_utils::share_bytes(lib_utils::Bytes(drawing.begin(), drawing.end()))),
            std::nullopt};
        SCOPED_TRACE("vector drawing");
        const TwoPdfs pdfs = both_routes(f);
        ASSERT_FALSE(pdfs.direct.empty());
        expect_same_pages(pdfs);
        expect_same_text_and_fonts(pdfs);
        EXPECT_NE(text_of(pdfs.direct, "direct").find("Plant room"), std::string::npos);
    }
}

// What the drawing of the tree does not know is refused by name rather than drawn
// otherwise than the SVG shows it.
TEST(PlanPdfPages, ElementsAndValuesTheDrawingDoesNotKnowAreRefused) {
    const auto refused = [](ex::SvgElement child) {
        ex::SvgElement root = ex::SvgElement::element("svg");
        root.children.push_back(std::move(child));
        lib_utils::image::PdfPage page(10.0, 10.0);
        auto drawn = ex::draw_svg_children(root, "en-GB", page);
        return drawn ? std::string() : drawn.error().message;
    };
    ex::SvgElement ellipse = ex::SvgElement::element("ellipse");
    EXPECT_EQ(refused(ellipse), "the plan's PDF cannot draw the element \"ellipse\"");
    ex::SvgElement dashed = ex::SvgElement::element("path");
    dashed.set("d", "M0,0 L1,1").set("stroke-dasharray", "2");
    EXPECT_EQ(refused(dashed), "the plan's PDF cannot draw the attribute \"stroke-dasharray\"");
    ex::SvgElement gradient = ex::SvgElement::element("rect");
    gradient.set("fill", "url(#g)");
    EXPECT_EQ(refused(gradient), "the plan's PDF cannot draw fill=\"url(#g)\"");
    ex::SvgElement broken = ex::SvgElement::element("path");
    broken.set("d", "M0,0 Q1,1 2,2");
    EXPECT_EQ(refused(broken), "the plan's PDF cannot draw d=\"M0,0 Q1,1 2,2\"");
    ex::SvgElement skewed = ex::SvgElement::element("text");
    skewed.set("transform", "rotate(30)");
    skewed.content = "A";
    EXPECT_EQ(refused(skewed), "the plan's PDF cannot draw a text turned or scaled");
    EXPECT_EQ(refused(ex::SvgElement::verbatim("<x/>")), "the plan's PDF cannot draw text inserted as it stands");

    ex::SvgElement known = ex::SvgElement::element("circle");
    known.set("cx", 5.0f).set("cy", 5.0f).set("r", 2.0f).set("fill", "#11223380");
    EXPECT_EQ(refused(known), "");
}

}  // namespace plan_pdf_pages_test
