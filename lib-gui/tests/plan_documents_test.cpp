// Plan documents leaving the planner: plan file names, the save panel, and the PDF
// checked with poppler.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include <fmt/format.h>

#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/plan_files.hpp"
#include "lib_gui/plan/exporter/svg_document.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"

namespace plan_documents_test {

namespace {

namespace ex = lib_gui::plan::exporter;
using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_model::path::PathPointKind;

bool document_has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Writes the PDF to a temporary file, runs the tool on it through the shell and returns what it
// printed, error output included. The exit status is not looked at, so callers must search for
// text that a successful run prints. Nothing is returned when the tool is not on the PATH or
// cannot be started.
std::optional<std::string> plan_pdf_tool(const std::string& tool, const lib_utils::Bytes& pdf) {
    if (std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) != 0) return std::nullopt;
    // Tests run as processes of their own side by side: each process writes its own file.
    const std::string path = ::testing::TempDir() + "plan_documents_" + std::to_string(::getpid()) + "_" + tool + ".pdf";
    {
        // The inner block closes the stream, which flushes the last bytes to disk before the tool
        // opens the file.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    }
    std::string output;
    // pdftotext needs "-" as its output name to print to the pipe instead of writing a text file;
    // pdfinfo and pdffonts print there by themselves. The quotes keep a temporary path with spaces
    // in one piece.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((tool + " '" + path + (tool == "pdftotext" ? "' - 2>&1" : "' 2>&1")).c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    // Reads until fread gives 0 at the end of the output; just the n bytes read are appended, as
    // the last chunk is usually partly filled.
    std::array<char, 4096> chunk{};
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) output.append(chunk.data(), n);
    std::remove(path.c_str());
    return output;
}

// The PDF test makes its first document from these flags as they are, then switches target points
// on in the same object for its second.
lib_settings::report_export::ReportExportSettings labelled_decision_points() {
    lib_settings::report_export::ReportExportSettings flags;
    flags.include_signs = false;
    flags.include_decision_points = true;
    flags.include_decision_labels = true;
    return flags;
}

}  // namespace

TEST(PlanFiles, NamesFromStemLevelAndSuffix) {
    model_fixture::SmallModel small;
    lib_settings::settings::Settings settings;
    // The fixture's model has no file path, so a default stem stands in, followed by the level's
    // code and the suffix from the settings.
    EXPECT_EQ(ex::plan_file_name(small.model, settings, small.ground, "pdf"), "ovx-project-L0-location-plan.pdf");
    small.model.file_path = std::filesystem::path("/plans/Tower B.ovx");
    small.model.levels.find_mut(small.ground)->code = "B1/B2";
    // The suffix is joined on without a separator of its own: its backslash becomes "_", just as
    // the slash in "B1/B2" does, while the space in the stem stays.
    settings.user.location_plan_suffix = "\\plan";
    EXPECT_EQ(ex::plan_file_name(small.model, settings, small.ground, "svg"), "Tower B-B1_B2_plan.svg");
    const auto gone = lib_model::LevelKey::new_v4();
    // A key that is not in the model still gives a name, with the key itself in place of the
    // level's code.
    EXPECT_EQ(ex::plan_file_name(small.model, settings, gone, "svg"), fmt::format("Tower B-{}_plan.svg", gone));
}

TEST(PlanFiles, SavePanelAfterTheDocument) {
    auto dialogs = std::make_shared<lib_utils::file_dialog::ScriptedFileDialogs>();
    lib_utils::file_dialog::install_file_dialogs(dialogs);
    model_fixture::SmallModel small;
    small.model.levels.find_mut(small.ground)->ms_rect = Rect{{0.0f, 0.0f}, {10.0f, 5.0f}};
    const auto level = small.ground;
    ex::PlanSource source{level, lib_model::commands::ModelHandle(std::move(small.model)),
                          lib_utils::Shared<lib_settings::settings::Settings>()};

    // No answer has been scripted yet, so the panel opens and returns no path, as when the user
    // cancels it.
    auto cancelled = ex::export_to_svg_file_with_options(source, ex::PlanExportOptions{}, std::nullopt);
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().message, "No file handle");
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].file_name, "ovx-project-L0-location-plan.svg");
    EXPECT_EQ(dialogs->shown()[0].filter, (lib_utils::file_dialog::FileFilter{"Scalable Vector Graphics", {"svg"}}));

    const auto path = std::filesystem::path(::testing::TempDir()) / "plan_documents_saved.pdf";
    // The scripted path answers the next panel; shown() keeps the earlier one too, so back() is
    // the panel of this export.
    dialogs->answer(path);
    auto saved = ex::export_to_pdf_file_with_options(source, ex::PlanExportOptions{}, std::nullopt);
    ASSERT_TRUE(saved.has_value()) << saved.error().what();
    EXPECT_EQ(dialogs->shown().back().filter, (lib_utils::file_dialog::FileFilter{"Portable Document Format", {"pdf"}}));
    std::ifstream written(path, std::ios::binary);
    // Prefilled with zeros, so a missing or shorter file fails the comparison below.
    std::string head(5, '\0');
    written.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    std::filesystem::remove(path);

    // A plan that cannot be made opens no panel.
    ex::PlanSource missing{lib_model::LevelKey::new_v4(), source.model, source.settings};
    auto failed = ex::export_to_pdf_file_with_options(missing, ex::PlanExportOptions{}, std::nullopt);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "level not found");
    // Still the two panels from before, the cancelled one and the saved one: the level is looked
    // up before the user is asked for a path.
    EXPECT_EQ(dialogs->shown().size(), 2u);
    // The dialogs are installed for the whole process, so the scripted ones are taken out again
    // for the tests that run after this one.
    lib_utils::file_dialog::install_file_dialogs(nullptr);
}

TEST(PlanPdf, PageOfTheViewBoxWithTheFacesItsTextsNeed) {
    model_fixture::SmallModel small;
    small.model.levels.find_mut(small.ground)->ms_rect = Rect{{0.0f, 0.0f}, {300.0f, 200.0f}};
    // The target point is in the model from the start but does not show in the first PDF; its
    // index is kept to bind a destination to it later.
    const auto target = small.point(Pos2{100.0f, 100.0f}, PathPointKind::TargetPoint);
    small.point(Pos2{50.0f, 50.0f}, PathPointKind::DecisionPoint);
    ex::PlanSource source{small.ground, lib_model::commands::ModelHandle(std::move(small.model)),
                          lib_utils::Shared<lib_settings::settings::Settings>()};
    auto flags = labelled_decision_points();
    auto pdf = ex::export_to_pdf_bytes_with_options(source, ex::PlanExportOptions{nullptr, flags});
    ASSERT_TRUE(pdf.has_value()) << pdf.error().what();
    ASSERT_GT(pdf->size(), 5u);
    EXPECT_EQ(std::string(pdf->begin(), pdf->begin() + 5), "%PDF-");
    // The checks above need no tools and run everywhere. The three poppler tools come in one
    // package, so finding pdfinfo is taken to mean that the other two are there as well.
    const auto info = plan_pdf_tool("pdfinfo", *pdf);
    if (!info) GTEST_SKIP() << "poppler-utils is not installed";
    // One plan unit becomes one PDF point. The leading space keeps a width such as 1300 from
    // matching.
    EXPECT_TRUE(document_has(*info, " 300 x 200 pts")) << *info;
    const auto latin = plan_pdf_tool("pdffonts", *pdf);
    EXPECT_TRUE(document_has(*latin, "Inter-Light")) << *latin;
    // The first document's labels are Latin, so a Noto face here would mean that fonts are
    // embedded without being needed.
    EXPECT_FALSE(document_has(*latin, "Noto")) << *latin;
    EXPECT_TRUE(document_has(*plan_pdf_tool("pdftotext", *pdf), "P01"));

    {
        // The block ends the write access before the next export reads the same model.
        auto model = source.model.write();
        lib_model::dest_dict::model::Destination destination;
        destination.msg.text = "\xD9\x85\xD8\xAF\xD8\xAE\xD9\x84 \xE5\x85\xA5\xE5\x8F\xA3";  // Arabic and Chinese
        const auto id = model->destination_dictionary_mut().insert_destination(std::move(destination));
        (*model->pathpoint_mut(target))->destination_id = id;
    }
    flags.include_target_points = true;
    flags.include_target_labels = true;
    pdf = ex::export_to_pdf_bytes_with_options(source, ex::PlanExportOptions{nullptr, flags});
    ASSERT_TRUE(pdf.has_value()) << pdf.error().what();
    // One label mixes both scripts, so both fallback faces have to end up in the same PDF.
    const auto mixed = plan_pdf_tool("pdffonts", *pdf);
    EXPECT_TRUE(document_has(*mixed, "NotoSansArabic")) << *mixed;
    EXPECT_TRUE(document_has(*mixed, "NotoSansCJK")) << *mixed;
}

// A level's drawing whose texts the planner's limits refuse makes neither plan, and the
// refusal names the level; a drawing within them makes both.
TEST(PlanDocuments, DrawingsBeyondTheTextLimitsMakeNoPlan) {
    // Declares the first argument as the XML entity e, which the body repeats with &e;. The file
    // stays small while its expanded text grows, so the limits have to count characters after
    // expansion.
    const auto drawing = [](const std::string& entity, const std::string& body) {
        const std::string text = fmt::format(
            "<!DOCTYPE svg [<!ENTITY e '{}'>]><svg xmlns='http://www.w3.org/2000/svg' width='300' height='200'>{}</svg>",
            entity, body);
        return lib_utils::Bytes(text.begin(), text.end());
    };
    std::string labels;
    // With the entity of 450 characters each label stays under 500, but 223 of them make 100,350,
    // just over the limit for the whole document; 222 would make 99,900 and pass.
    for (int i = 0; i < 223; ++i) labels += "<text y='20'>&e;</text>";
    struct Case {
        const char* name;
        lib_utils::Bytes svg;
        std::optional<std::string> reason;  // nothing: both plans made
    };
    // The last row uses an entity too, which shows that the length of the text is what gets
    // refused and not the entity.
    const Case cases[] = {
        {"an entity making one label of 3,000 characters", drawing(std::string(1000, 'x'), "<text y='20'>&e;&e;&e;</text>"),
         "a text of the document holds more than 500 characters"},
        {"labels expanded many times over", drawing(std::string(450, 'x'), labels),
         "the document's texts hold more than 100000 characters"},
        {"a labelled floor plan", drawing("Ward 2", "<text y='20'>&e;</text><rect width='10' height='10'/>"),
         std::nullopt},
    };
    // Each row builds its own fixture, because the model is moved into the source.
    for (const Case& c : cases) {
        model_fixture::SmallModel small;
        auto& level = *small.model.levels.find_mut(small.ground);
        level.ms_rect = Rect{{0.0f, 0.0f}, {300.0f, 200.0f}};
        level.drawing = lib_model::level::drawing::Drawing{
            lib_model::level::drawing::DrawingImage::svg(lib_utils::share_bytes(c.svg)), std::nullopt};
        ex::PlanSource source{small.ground, lib_model::commands::ModelHandle(std::move(small.model)),
                              lib_utils::Shared<lib_settings::settings::Settings>()};
        const auto svg = ex::export_to_svg_string_with_options(source, ex::PlanExportOptions{});
        const auto pdf = ex::export_to_pdf_bytes_with_options(source, ex::PlanExportOptions{});
        // A streamed message is evaluated just when its check fails, so error() is not called on a
        // plan that was made.
        if (!c.reason) {
            EXPECT_TRUE(svg.has_value()) << c.name << ": " << svg.error().message;
            EXPECT_TRUE(pdf.has_value()) << c.name << ": " << pdf.error().message;
            continue;
        }
        const std::string expected = "the drawing of level L0 cannot be read, import it again: " + *c.reason;
        // Stops here if a plan was made, since error() may be read only from a failed result.
        ASSERT_FALSE(svg.has_value()) << c.name;
        EXPECT_EQ(svg.error().message, expected) << c.name;
        ASSERT_FALSE(pdf.has_value()) << c.name;
        EXPECT_EQ(pdf.error().message, expected) << c.name;
    }
}

}  // namespace plan_documents_test
