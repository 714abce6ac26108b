#pragma once
// The report dialog ("project_report_modal"): every report leaves the system through it.
//
// Whole project ("report-export-title"): the levels table (which reports each level
// contributes), the output language and formatting for this export only (copied from
// the project, never written back), the CSV dialect and the location-plan options
// (the user's stored settings, written back as soon as a box changes); "Export report"
// builds the report bundle and asks where to save it.
// One level ("report-export-plan-title"): the level's code and the format ("SVG" or
// "PDF"), the language and formatting; "Export report" saves one plan file (signs
// only, whatever the stored options say).
//
// A failed export keeps the dialog open with every choice and shows
// "report-export-error" with the failure's text under "technical-details" (a cancelled
// save panel reads "No file handle"); nothing is logged and no toast is raised.
// The body scrolls down to the error section when an export fails, as it stands
// below the fold of a body taller than the window can show.
// "fonts-retry" is offered while an error is shown and a font load has failed. The
// dialog closes after a successful export, on Cancel, a click beside it or Escape
// (not while a combo list is open); its owner drops it then.

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "lib_gui/reports/plan_export.hpp"
#include "lib_gui/reports/report_selector.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::reports {

using ModelHandle = lib_model::commands::ModelHandle;
using SettingsHandle = lib_utils::Shared<lib_settings::settings::Settings>;

class ReportDialog {
public:
    // An open whole-project dialog over the model's levels, with the project's output
    // language and formatting; its plans come from `plans`.
    ReportDialog(ModelHandle model, SettingsHandle settings, std::shared_ptr<const PlanExporter> plans);

    // Once per frame while held; sets `open` to false when the dialog closes.
    void show(Context& ctx);
    // The export itself; `ui` names the save panel's filter.
    [[nodiscard]] lib_utils::Status export_report(const lib_i18n::UiContext& ui);

    report_selector::ReportSelectorTable selector_table;
    std::string output_language;
    std::string formatting_locale;
    std::string locale_search;
    std::optional<std::string> error;
    ModelHandle model;
    SettingsHandle settings;
    lib_i18n::Catalogues catalogues;
    bool open = true;
    bool csv_localised = false;
    std::optional<std::pair<lib_model::LevelKey, PlanFormat>> plan_only;
    // Where plans come from (in the planner the plan exporter over `model` and
    // `settings`; shared, so it outlives every export that asks it), and the clock of the export (the local time is taken from it; replaceable
    // in tests).
    std::shared_ptr<const PlanExporter> plans;
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };

private:
    void show_body(Context& ctx);

    // An export failed since the body was last drawn: the body scrolls to the error.
    bool reveal_error_ = false;
};

}  // namespace lib_gui::reports
