/*
 * Passes the report side's plan requests on to the plan exporter: each call joins the level with
 * the stored model and settings handles, converts the options and returns the exporter's result or
 * error unchanged. The calls are const and keep nothing between them, so they can come in any
 * order.
 */
#include "lib_gui/plan/exporter/project_plan_exporter.hpp"

#include <memory>
#include <utility>

#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/plan_files.hpp"

namespace lib_gui::plan::exporter {
namespace {

// The exporter's options for one call: the report context is borrowed for the call.
PlanExportOptions exporter_options(const reports::PlanExportOptions& options) {
    // The aliasing constructor is given an empty owner, so this shared_ptr points at the report
    // context without counting or ever deleting it. Copies do not prolong its life either: the
    // context must outlive every use of the returned options.
    return PlanExportOptions{
        .report_context = std::shared_ptr<const lib_i18n::ReportContext>(std::shared_ptr<void>(), options.report),
        .settings = options.settings,
        .created = options.created};
}

}  // namespace

ProjectPlanExporter::ProjectPlanExporter(lib_model::commands::ModelHandle model,
                                         lib_utils::Shared<lib_settings::settings::Settings> settings)
    : model_(std::move(model)), settings_(std::move(settings)) {}

lib_utils::Result<lib_utils::Bytes> ProjectPlanExporter::pdf_bytes(const lib_model::LevelKey& level,
                                                                   const reports::PlanExportOptions& options) const {
    return export_to_pdf_bytes_with_options({level, model_, settings_}, exporter_options(options));
}

lib_utils::Result<std::string> ProjectPlanExporter::svg_string(const lib_model::LevelKey& level,
                                                               const reports::PlanExportOptions& options) const {
    return export_to_svg_string_with_options({level, model_, settings_}, exporter_options(options));
}

lib_utils::Result<std::filesystem::path> ProjectPlanExporter::save_file(const lib_model::LevelKey& level,
                                                                        reports::PlanFormat format,
                                                                        const reports::PlanExportOptions& options) const {
    // Only Pdf is tested for below, so any other format value is written as an SVG file.
    const PlanSource source{level, model_, settings_};
    return format == reports::PlanFormat::Pdf
               ? export_to_pdf_file_with_options(source, exporter_options(options), std::nullopt)
               : export_to_svg_file_with_options(source, exporter_options(options), std::nullopt);
}

}  // namespace lib_gui::plan::exporter
