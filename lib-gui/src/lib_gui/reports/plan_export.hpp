#pragma once
// What the report export asks of the plan exporter for one level: the plan as PDF
// bytes or SVG text for the bundle, or (one level at a time) the plan saved through
// the native save panel. The report dialog holds one, the plan exporter's own over the
// project (`project_plan_exporter`); tests that look at the bundle around the plans
// give their own.

#include <filesystem>
#include <functional>
#include <string>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_settings/settings.hpp"
#include "lib_settings/report_export.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/shared.hpp"

namespace lib_i18n {
class ReportContext;
}

namespace lib_gui::reports {

enum class PlanFormat : std::uint8_t { Svg, Pdf };

// The output language and formatting of a plan, and which layers it draws.
struct PlanExportOptions {
    const lib_i18n::ReportContext* report = nullptr;
    lib_settings::report_export::ReportExportSettings settings;
};

struct PlanExporter {
    std::function<lib_utils::Result<lib_utils::Bytes>(const lib_model::LevelKey&, const PlanExportOptions&)> pdf_bytes;
    std::function<lib_utils::Result<std::string>(const lib_model::LevelKey&, const PlanExportOptions&)> svg_string;
    // Renders the plan, suggests "{stem}-{level}{plan suffix}.pdf" (or .svg) and saves
    // it where the user chooses; a cancelled panel is "No file handle".
    std::function<lib_utils::Result<std::filesystem::path>(const lib_model::LevelKey&, PlanFormat,
                                                           const PlanExportOptions&)>
        save_file;
};

// The plans of the project's levels, drawn by the plan exporter from the model and
// settings (lib_gui/plan/exporter/plan_files.hpp).
PlanExporter project_plan_exporter(const lib_model::commands::ModelHandle& model,
                                   const lib_utils::Shared<lib_settings::settings::Settings>& settings);

}  // namespace lib_gui::reports
