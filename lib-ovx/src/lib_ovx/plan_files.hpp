#pragma once
// The report export's plans, made by the plan exporter from the project's model and
// settings.

#include "lib_gui/reports/plan_export.hpp"
#include "lib_project/project/project.hpp"

namespace lib_ovx::plan_files {

lib_gui::reports::PlanExporter project_plan_exporter(const lib_project::project::ModelHandle& model,
                                                     const lib_project::project::SettingsHandle& settings);

}  // namespace lib_ovx::plan_files
