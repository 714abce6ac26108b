#pragma once
// The location-plan export options: in which formats the report bundle writes plans
// and which layers a plan shows. Shown in the report dialog and in the Settings
// window, both editing the user's `ReportExportSettings`.
//
// Two format check boxes ("report-format-svg", "report-format-pdf"), then a grid
// ("location_plan_export_options") of the layers: signs; target points with their
// labels and sign associations; decision points with theirs; paths. A point kind's
// label and association boxes are disabled while the kind is off and keep their values.

#include "lib_settings/report_export.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::reports {

// Edits `settings` in place; true in the frame a box changed. `in_dialog` gives the
// report dialog's wider spacing.
bool show_settings(Context& ctx, lib_settings::report_export::ReportExportSettings& settings, bool in_dialog);

}  // namespace lib_gui::reports
