#pragma once
// A level's plan leaving the planner: as PDF bytes (for the report ZIP), or as an SVG
// or PDF file the user saves through the save panel.
//
// The PDF is the plan SVG converted with the export font set: Inter Light ("Inter",
// also "sans-serif"), Noto Sans Arabic and the five Chinese, Japanese and Korean faces
// of the installed Noto collection ("Noto Sans SC", "TC", "HK", "JP", "KR"), at the
// nearest weight the installed packages have. The set is built once per process, on
// first use, and shared by every conversion.
//
// Plan files are named "{stem}-{level code}{suffix}.svg" / ".pdf": the project file's
// stem ("ovx-project" before the first save), the level's code (its key's text when
// the level is gone) and the user's location-plan suffix, each made safe as a file
// name part (lib_utils/file_names.hpp).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/image/svg_pdf.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::exporter {

// Where the export faces are read from.
inline constexpr std::string_view kExportInterLightPath = "/usr/share/fonts/opentype/inter/Inter-Light.otf";
inline constexpr std::string_view kExportNotoArabicPath = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";

// Adds the seven export faces in their order, "sans-serif" standing for "Inter".
void load_export_fonts_into_font_db(lib_utils::image::ExportFontDb& db);
// The process's export font set (built on first use).
const lib_utils::image::ExportFontSet& export_font_set();

// Errors: the plan's (plan_export.hpp), the SVG reader's, " librsvg conversion error …".
[[nodiscard]] lib_utils::Result<lib_utils::Bytes> export_to_pdf_bytes_with_options(const PlanSource& source,
                                                                                   const PlanExportOptions& options);

// The proposed file name with `extension` ("svg", "pdf"). The caller holds the model
// and settings read locks.
std::string plan_file_name(const lib_model::model::Model& model, const lib_settings::settings::Settings& settings,
                           const lib_model::LevelKey& level, std::string_view extension);

// The document is made first (its error returns before any panel opens); then the
// save panel with the proposed name; the path written, or the panel's error ("No file
// handle" when cancelled) or the write's.
[[nodiscard]] lib_utils::Result<std::filesystem::path> export_to_svg_file_with_options(
    const PlanSource& source, const PlanExportOptions& options, const std::optional<std::filesystem::path>& start);
[[nodiscard]] lib_utils::Result<std::filesystem::path> export_to_pdf_file_with_options(
    const PlanSource& source, const PlanExportOptions& options, const std::optional<std::filesystem::path>& start);

}  // namespace lib_gui::plan::exporter
