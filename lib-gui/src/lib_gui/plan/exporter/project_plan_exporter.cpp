#include "lib_gui/plan/exporter/project_plan_exporter.hpp"

#include <memory>

#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/plan_files.hpp"

namespace lib_gui::plan::exporter {
namespace {

// The exporter's options for one call: the report context is borrowed for the call.
PlanExportOptions exporter_options(const reports::PlanExportOptions& options) {
    return PlanExportOptions{
        .report_context = std::shared_ptr<const lib_i18n::ReportContext>(std::shared_ptr<void>(), options.report),
        .settings = options.settings,
        .created = options.created};
}

}  // namespace

reports::PlanExporter project_plan_exporter(const lib_model::commands::ModelHandle& model,
                                            const lib_utils::Shared<lib_settings::settings::Settings>& settings) {
    reports::PlanExporter plans;
    plans.pdf_bytes = [model, settings](const lib_model::LevelKey& level, const reports::PlanExportOptions& options) {
        return export_to_pdf_bytes_with_options({level, model, settings}, exporter_options(options));
    };
    plans.svg_string = [model, settings](const lib_model::LevelKey& level, const reports::PlanExportOptions& options) {
        return export_to_svg_string_with_options({level, model, settings}, exporter_options(options));
    };
    plans.save_file = [model, settings](const lib_model::LevelKey& level, reports::PlanFormat format,
                                        const reports::PlanExportOptions& options) {
        const PlanSource source{level, model, settings};
        return format == reports::PlanFormat::Pdf
                   ? export_to_pdf_file_with_options(source, exporter_options(options), std::nullopt)
                   : export_to_svg_file_with_options(source, exporter_options(options), std::nullopt);
    };
    return plans;
}

}  // namespace lib_gui::plan::exporter
