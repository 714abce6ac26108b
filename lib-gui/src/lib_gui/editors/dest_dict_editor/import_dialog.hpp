#pragma once
// The import dialog of the destination dictionary: the loaded bundle's source and
// files, the two import options, what the plan would create, update, remove, skip and
// clean up, a status line and the plan's diagnostics. Confirm sends the plan's one
// dictionary batch.
//
// The plan is built under the model read lock when the dialog opens, again whenever
// an option changes, and once more from the current model when Confirm is pressed: a
// plan that then has errors keeps the dialog open and shows why, and nothing is sent.
//
// Deciding is apart from drawing: `import_summary_lines`, `import_status_line` and
// `import_diagnostic_line` turn a plan into message ids with their arguments, and
// `apply_import_requests` carries out a frame's requests.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/dictionary_import.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_i18n/args.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/dest_dict/csv/import_plan.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::dest_dict_editor {

using lib_model::dest_dict::csv::DestinationCsvImportPlan;

struct DestinationImportDialogState {
    DestinationCsvImportPlan plan;
    DestinationImportLoadedPayload loaded;
    // "Replace/sync existing destinations and groups".
    bool sync = false;
    // "Create new destinations/groups without IDs".
    bool create_missing = true;
};

// The plan of the loaded bytes with these options; the caller holds the read lock.
[[nodiscard]] DestinationCsvImportPlan build_import_plan(const lib_model::model::Model& model,
                                                         const DestinationImportLoadedPayload& loaded,
                                                         bool create_missing, bool sync);

// The state of a dialog just opened with `loaded` (options at their defaults).
[[nodiscard]] DestinationImportDialogState open_import_dialog(const lib_utils::Shared<lib_model::model::Model>& model,
                                                              DestinationImportLoadedPayload loaded);

// One line of text: a message id and its arguments.
struct ImportTextLine {
    lib_i18n::MessageId id;
    lib_i18n::FluentArgs args;
};

// The summary's count lines (create, update, remove, skip; rows whose counts are all
// 0 left out), then the clean-up line, or "no changes" when nothing else is shown.
[[nodiscard]] std::vector<ImportTextLine> import_summary_lines(const DestinationCsvImportPlan& plan);
// "Blocked" with errors and warnings, "warnings", or "ready".
[[nodiscard]] ImportTextLine import_status_line(const DestinationCsvImportPlan& plan);

// The id of a diagnostic's severity text, and its line with that text.
[[nodiscard]] lib_i18n::MessageId import_severity_id(lib_model::dest_dict::csv::DestinationCsvImportSeverity severity);
[[nodiscard]] ImportTextLine import_diagnostic_line(const lib_model::dest_dict::csv::DestinationCsvImportDiagnostic& diagnostic,
                                                    std::string severity_text);

// The requests of one frame of the dialog.
struct ImportDialogRequests {
    bool rebuild = false;
    bool confirm = false;
    bool close = false;
};

// Carries out `requests` in the order rebuild, confirm, close: the command to send on
// a confirm whose plan, rebuilt from the current model, has no error (the dialog
// closes); a confirm blocked by errors keeps the dialog open with that plan.
[[nodiscard]] std::optional<lib_model::commands::model::ModelCmd> apply_import_requests(
    std::optional<DestinationImportDialogState>& dialog, const lib_utils::Shared<lib_model::model::Model>& model,
    const ImportDialogRequests& requests);

// Draws the dialog while `dialog` holds a state, then applies the frame's requests,
// sending a confirmed import through `messenger`. `modal_id` tells the dialogs of
// different editor hosts apart.
void show_import_dialog(Context& ctx, std::string_view modal_id, std::optional<DestinationImportDialogState>& dialog,
                        const lib_utils::Shared<lib_model::model::Model>& model,
                        const lib_model::messenger::Messenger& messenger);

// Draws the summary, status line and diagnostics of a plan; true when it may be
// confirmed (no error diagnostic).
bool show_destination_import_plan(Context& ctx, const DestinationCsvImportPlan& plan);
void show_import_diagnostics(Context& ctx, const DestinationCsvImportPlan& plan);

}  // namespace lib_gui::editors::dest_dict_editor
