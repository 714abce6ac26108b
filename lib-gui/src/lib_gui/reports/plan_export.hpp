#pragma once
// What the report export asks of the plan exporter for one level: the plan as PDF
// bytes or SVG text for the bundle, or (one level at a time) the plan saved through
// the native save panel.
//
// An interface because the report dialog sits below the plan exporter in lib-gui and
// cannot name it: whoever opens the dialog hands it the plan exporter's own over the
// project (lib_gui/plan/exporter/project_plan_exporter.hpp). The bundle's tests put in
// their own, which records the calls the bundle makes. The bundle asks for the plans
// of several levels at once, from several threads: `pdf_bytes` and `svg_string` must
// allow that.

#include <cstdint>
#include <ctime>
#include <filesystem>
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

class PlanExporter {
public:
    PlanExporter() = default;
    PlanExporter(const PlanExporter&) = delete;
    PlanExporter& operator=(const PlanExporter&) = delete;
    PlanExporter(PlanExporter&&) = delete;
    PlanExporter& operator=(PlanExporter&&) = delete;
    virtual ~PlanExporter() = default;

    [[nodiscard]] virtual lib_utils::Result<lib_utils::Bytes> pdf_bytes(const lib_model::LevelKey& level,
                                                                        const PlanExportOptions& options) const = 0;
    [[nodiscard]] virtual lib_utils::Result<std::string> svg_string(const lib_model::LevelKey& level,
                                                                    const PlanExportOptions& options) const = 0;
    // Renders the plan, suggests "{stem}-{level}{plan suffix}.pdf" (or .svg) and saves
    // it where the user chooses; a cancelled panel is "No file handle".
    [[nodiscard]] virtual lib_utils::Result<std::filesystem::path> save_file(const lib_model::LevelKey& level,
                                                                             PlanFormat format,
                                                                             const PlanExportOptions& options) const = 0;
};

}  // namespace lib_gui::reports
