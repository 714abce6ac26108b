/*
 * Adapts the plan exporter's free functions to the three calls the report export makes for a
 * level. Each call joins the level with the project's model and settings handles, converts the
 * options and hands both to the exporter, whose PDF bytes, SVG text or saved path, or whose
 * failure, goes back unchanged.
 */
#include "lib_gui/reports/plan_export.hpp"

#include <memory>

#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/plan_files.hpp"

namespace lib_gui::reports {
namespace {

namespace exporter = lib_gui::plan::exporter;

// The exporter's options for one call: the report context is borrowed for the call.
exporter::PlanExportOptions exporter_options(const PlanExportOptions& options) {
    // The aliasing constructor with an empty owner makes a pointer that refers to the context
    // without counting or deleting it, so the context must outlive the exporter call. A null
    // report stays a null pointer.
    return exporter::PlanExportOptions{
        .report_context = std::shared_ptr<const lib_i18n::ReportContext>(std::shared_ptr<void>(), options.report),
        .settings = options.settings};
}

}  // namespace

PlanExporter project_plan_exporter(const lib_model::commands::ModelHandle& model,
                                   const lib_utils::Shared<lib_settings::settings::Settings>& settings) {
    PlanExporter plans;
    // Each closure keeps its own copies of the two handles, so none of them depends on the
    // references passed in here.
    plans.pdf_bytes = [model, settings](const lib_model::LevelKey& level, const PlanExportOptions& options) {
        return exporter::export_to_pdf_bytes_with_options({level, model, settings}, exporter_options(options));
    };
    plans.svg_string = [model, settings](const lib_model::LevelKey& level, const PlanExportOptions& options) {
        return exporter::export_to_svg_string_with_options({level, model, settings}, exporter_options(options));
    };
    plans.save_file = [model, settings](const lib_model::LevelKey& level, PlanFormat format,
                                        const PlanExportOptions& options) {
        const exporter::PlanSource source{level, model, settings};
        return format == PlanFormat::Pdf
                   ? exporter::export_to_pdf_file_with_options(source, exporter_options(options), std::nullopt)
                   : exporter::export_to_svg_file_with_options(source, exporter_options(options), std::nullopt);
    };
    return plans;
}

}  // namespace lib_gui::reports
