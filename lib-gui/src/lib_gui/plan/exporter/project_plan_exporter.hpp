#pragma once
// The plans of the project's levels as the report export asks for them
// (lib_gui/reports/plan_export.hpp), drawn by the plan exporter from the model and
// settings (plan_files.hpp). Whoever opens the report dialog hands it this one.

#include "lib_gui/reports/plan_export.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui::plan::exporter {

class ProjectPlanExporter final : public reports::PlanExporter {
public:
    ProjectPlanExporter(lib_model::commands::ModelHandle model, lib_utils::Shared<lib_settings::settings::Settings> settings);

    [[nodiscard]] lib_utils::Result<lib_utils::Bytes> pdf_bytes(const lib_model::LevelKey& level,
                                                                const reports::PlanExportOptions& options) const override;
    [[nodiscard]] lib_utils::Result<std::string> svg_string(const lib_model::LevelKey& level,
                                                            const reports::PlanExportOptions& options) const override;
    [[nodiscard]] lib_utils::Result<std::filesystem::path> save_file(
        const lib_model::LevelKey& level, reports::PlanFormat format,
        const reports::PlanExportOptions& options) const override;

private:
    lib_model::commands::ModelHandle model_;
    lib_utils::Shared<lib_settings::settings::Settings> settings_;
};

}  // namespace lib_gui::plan::exporter
