#pragma once
// The plans of the project's levels as the report export asks for them
// (lib_gui/reports/plan_export.hpp), drawn by the plan exporter from the model and
// settings (plan_files.hpp). Whoever opens the report dialog hands it this one.

#include "lib_gui/reports/plan_export.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui::plan::exporter {

reports::PlanExporter project_plan_exporter(const lib_model::commands::ModelHandle& model,
                                            const lib_utils::Shared<lib_settings::settings::Settings>& settings);

}  // namespace lib_gui::plan::exporter
