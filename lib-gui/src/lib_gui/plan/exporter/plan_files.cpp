/*
 * Turns a level's plan into PDF bytes or into a file the user saves. Both file exports follow one
 * path: the document is built in full first, then save_plan_file works out the proposed name under
 * the read locks and hands the bytes to the save call. The PDF route goes through
 * build_plan_document and draw_plan_pdf with a shared font set, while the SVG route takes finished
 * text. An error at any step is returned to the caller and ends the export.
 */
#include "lib_gui/plan/exporter/plan_files.hpp"

#include "lib_gui/plan/exporter/plan_pdf.hpp"

#include <fmt/format.h>

#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_gui/toolkit/fonts/font_data.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/file_names.hpp"

namespace lib_gui::plan::exporter {
namespace {

// The family inside the installed collection of each CJK face.
std::string_view cjk_collection_family(lib_gui::fonts::UniversalFallbackFont font) {
    using lib_gui::fonts::UniversalFallbackFont;
    // Arabic leaves the switch for the return below: its face has a file of its own, and the
    // loader's loop over the collection does not include it.
    switch (font) {
        case UniversalFallbackFont::SC: return "Noto Sans CJK SC";
        case UniversalFallbackFont::TC: return "Noto Sans CJK TC";
        case UniversalFallbackFont::HK: return "Noto Sans CJK HK";
        case UniversalFallbackFont::JP: return "Noto Sans CJK JP";
        case UniversalFallbackFont::KR: return "Noto Sans CJK KR";
        case UniversalFallbackFont::Arabic: break;
    }
    return "Noto Sans CJK SC";
}

enum class PlanFileKind { Svg, Pdf };

lib_utils::Result<std::filesystem::path> save_plan_file(const PlanSource& source, PlanFileKind kind,
                                                        lib_utils::Bytes bytes,
                                                        const std::optional<std::filesystem::path>& start) {
    std::string name;
    {
        // Model before settings, the order in which the plan build takes its locks; keeping one
        // order avoids a deadlock. The block ends before the save call, so neither lock is held
        // while the user decides.
        const auto model = source.model.read();
        const auto settings = source.settings.read();
        name = plan_file_name(*model, *settings, source.level, kind == PlanFileKind::Svg ? "svg" : "pdf");
    }
    if (kind == PlanFileKind::Svg) {
        return lib_utils::file_loader::save_to_file(name, start, "Scalable Vector Graphics", {"svg"},
                                                    std::move(bytes));
    }
    return lib_utils::file_loader::save_to_file(name, start, "Portable Document Format", {"pdf"}, std::move(bytes));
}

}  // namespace

void load_export_fonts_into_font_db(lib_utils::image::ExportFontDb& db) {
    using lib_gui::fonts::UniversalFallbackFont;
    db.load_font_file(std::string(kExportInterLightPath), "Inter");
    db.set_sans_serif_family("Inter");
    db.load_font_file(std::string(kExportNotoArabicPath), "Noto Sans Arabic");
    // One collection file is loaded once per face: the second argument is the name the face is
    // registered under, the third picks the family inside the file.
    for (UniversalFallbackFont font : {UniversalFallbackFont::SC, UniversalFallbackFont::TC, UniversalFallbackFont::HK,
                                       UniversalFallbackFont::JP, UniversalFallbackFont::KR}) {
        db.load_font_file(std::string(lib_gui::fonts::kCjkCollectionPath),
                          std::string(lib_gui::fonts::fallback_font_name(font)),
                          std::string(cjk_collection_family(font)));
    }
}

const lib_utils::image::ExportFontSet& export_font_set() {
    // C++ runs this initializer once even when several threads arrive together; the others wait.
    // The database lives only for the build, while the set stays until the process ends, so
    // callers may keep the reference.
    static const std::shared_ptr<const lib_utils::image::ExportFontSet> set = [] {
        lib_utils::image::ExportFontDb db;
        load_export_fonts_into_font_db(db);
        return lib_utils::image::ExportFontSet::build(db);
    }();
    return *set;
}

lib_utils::Result<lib_utils::Bytes> export_to_pdf_bytes_with_options(const PlanSource& source,
                                                                     const PlanExportOptions& options) {
    // Beside keeps the drawing out of the element tree, in document->drawing, from where
    // draw_plan_pdf paints it onto the page itself.
    auto document = build_plan_document(source, options, PlanDrawingPlace::Beside);
    if (!document) return std::unexpected(document.error());
    return draw_plan_pdf(*document, export_font_set(), options.created);
}

std::string plan_file_name(const lib_model::model::Model& model, const lib_settings::settings::Settings& settings,
                           const lib_model::LevelKey& level, std::string_view extension) {
    const auto* found = model.levels.find(level);
    const std::string code = found ? found->code : fmt::format("{}", level);
    // No separator stands between code and suffix: stem "site", code "L1" and suffix "-plan", if
    // cleaning leaves them as they are, give "site-L1-plan.pdf".
    return fmt::format("{}-{}{}.{}", lib_utils::sanitize_file_name_part(model.file_stem()),
                       lib_utils::sanitize_file_name_part(code),
                       lib_utils::sanitize_file_name_part(settings.user.location_plan_suffix), extension);
}

lib_utils::Result<std::filesystem::path> export_to_svg_file_with_options(
    const PlanSource& source, const PlanExportOptions& options, const std::optional<std::filesystem::path>& start) {
    auto svg = export_to_svg_string_with_options(source, options);
    if (!svg) return std::unexpected(svg.error());
    return save_plan_file(source, PlanFileKind::Svg, lib_utils::Bytes(svg->begin(), svg->end()), start);
}

lib_utils::Result<std::filesystem::path> export_to_pdf_file_with_options(
    const PlanSource& source, const PlanExportOptions& options, const std::optional<std::filesystem::path>& start) {
    auto pdf = export_to_pdf_bytes_with_options(source, options);
    if (!pdf) return std::unexpected(pdf.error());
    return save_plan_file(source, PlanFileKind::Pdf, std::move(*pdf), start);
}

}  // namespace lib_gui::plan::exporter
