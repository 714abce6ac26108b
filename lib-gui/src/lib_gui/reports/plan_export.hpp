#pragma once
// What the report export asks of the plan exporter for one level: the plan as PDF
// bytes or SVG text for the bundle, or (one level at a time) the plan saved through
// the native save panel. The report dialog is given one by whoever opens it: the plan
// exporter's own over the project (lib_gui/plan/exporter/project_plan_exporter.hpp);
// tests that look at the bundle around the plans give their own. The bundle asks for
// the plans of several levels at once, from several threads: `pdf_bytes` and
// `svg_string` must allow that.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "lib_model/keys.hpp"
#include "lib_settings/report_export.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"

namespace lib_i18n {
class ReportContext;
}

namespace lib_gui::reports {

enum class PlanFormat : std::uint8_t { Svg, Pdf };

// The output language and formatting of a plan, and which layers it draws.
struct PlanExportOptions {
    const lib_i18n::ReportContext* report = nullptr;
    lib_settings::report_export::ReportExportSettings settings;
    // The creation date a PDF carries; none: the time it is made.
    std::optional<std::time_t> created{};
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

}  // namespace lib_gui::reports
