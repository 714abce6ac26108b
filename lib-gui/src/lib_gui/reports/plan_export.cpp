#include "lib_gui/reports/plan_export.hpp"

namespace lib_gui::reports {

PlanExporter unavailable_plan_exporter() {
    constexpr std::string_view kUnavailable = "Plan export is not available";
    return PlanExporter{
        [=](const lib_model::LevelKey&, const PlanExportOptions&) -> lib_utils::Result<lib_utils::Bytes> {
            return lib_utils::fail("{}", kUnavailable);
        },
        [=](const lib_model::LevelKey&, const PlanExportOptions&) -> lib_utils::Result<std::string> {
            return lib_utils::fail("{}", kUnavailable);
        },
        [=](const lib_model::LevelKey&, PlanFormat, const PlanExportOptions&)
            -> lib_utils::Result<std::filesystem::path> { return lib_utils::fail("{}", kUnavailable); }};
}

}  // namespace lib_gui::reports
