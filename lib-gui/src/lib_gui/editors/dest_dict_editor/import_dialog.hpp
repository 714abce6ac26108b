#pragma once
// The import dialog of the destination dictionary: the loaded bundle's source and
// files, the two import options, what the plan would create, update, remove, skip and
// clean up, a status line and the plan's diagnostics. Confirm sends the plan's one
// dictionary batch.
//
// Plans are built off the frame, on a thread of their own (`lib_utils::LatestBuild`):
// the thread copies what planning reads under the model's read lock
// (`plan_import_from_model`), lets the lock go, reads the CSV files and plans, then
// hands the plan back and asks for a repaint. A plan is asked for when the dialog
// opens and whenever an option changes; until the latest one arrives the dialog says
// that it is reading the files instead of showing a plan, Confirm is disabled, and
// Cancel, Escape and a click beside it still close it (the plan being built is then
// stopped and dropped). A confirm sends the plan shown when it was built from the
// model as it is now (the model's revision has not moved); otherwise it plans again
// from the current model and sends that plan once it arrives: a plan that then has
// errors keeps the dialog open and shows why, and nothing is sent.
//
// Deciding is apart from drawing: `import_summary_lines`, `import_status_line` and
// `import_diagnostic_line` turn a plan into message ids with their arguments (worked out
// with the plan, `import_plan_view`), and `apply_import_requests` takes an arrived plan
// and carries out a frame's requests. The diagnostics list draws only the lines in view
// (`ImportDiagnosticsLayout`), so that a plan of a million warnings draws as fast as one
// of ten.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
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
#include "lib_utils/latest_build.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::dest_dict_editor {

using lib_model::dest_dict::csv::DestinationCsvImportPlan;

// The two options of a plan.
struct ImportOptions {
    // "Create new destinations/groups without IDs".
    bool create_missing = true;
    // "Replace/sync existing destinations and groups".
    bool sync = false;

    bool operator==(const ImportOptions&) const = default;
};

// A plan and the model's revision it was planned from.
struct BuiltImportPlan {
    DestinationCsvImportPlan plan;
    std::uint64_t model_revision = 0;
};

// The plan of the loaded bytes with these options; the caller holds the read lock.
[[nodiscard]] DestinationCsvImportPlan build_import_plan(const lib_model::model::Model& model,
                                                         const DestinationImportLoadedPayload& loaded,
                                                         bool create_missing, bool sync);

// The plan of the loaded bytes from the model as it is now, on any thread: what
// planning reads is copied under the model's read lock, the plan made without it. A
// stop requested through `stop` ends it early (its plan then has an error and is
// meant for nobody). Never fails: running out of memory is the plan's error.
[[nodiscard]] BuiltImportPlan plan_import_from_model(const lib_utils::Shared<lib_model::model::Model>& model,
                                                     const DestinationImportLoadedPayload& loaded,
                                                     ImportOptions options, std::stop_token stop = {});

// How the dialog's plans are built: `plan_import_from_model`, or a test's stand-in.
using ImportPlanner = std::function<BuiltImportPlan(const lib_utils::Shared<lib_model::model::Model>&,
                                                    const DestinationImportLoadedPayload&, ImportOptions,
                                                    std::stop_token)>;

// One line of text: a message id and its arguments.
struct ImportTextLine {
    lib_i18n::MessageId id;
    lib_i18n::FluentArgs args;
};

// Where the diagnostics of a plan lie in their list as the dialog wraps them: the bottom
// of each one measured so far (with the gap after it), from the list's top. A plan of a
// million rows may have as many warnings, too many to format and measure in one frame:
// each frame measures some more (`kDiagnosticsMeasuredPerFrame` at least, then while
// its time allows), counting each one not yet measured as one line, and draws only
// those in view. Measured again when the wrap width, the font or its glyphs change.
struct ImportDiagnosticsLayout {
    float wrap_width = 0.0f;
    float font_size = 0.0f;
    std::uint64_t font_builds = 0;
    std::vector<float> bottoms;
};
inline constexpr std::size_t kDiagnosticsMeasuredPerFrame = 256;

// What the dialog shows of a plan besides its diagnostics, worked out once (its status
// takes a pass over every diagnostic) on the thread that planned it.
struct ImportPlanView {
    std::vector<ImportTextLine> summary;
    ImportTextLine status;
    // No error diagnostic.
    bool may_confirm = false;
    ImportDiagnosticsLayout diagnostics;
};

[[nodiscard]] ImportPlanView import_plan_view(const DestinationCsvImportPlan& plan);

// A plan with its view, as a dialog's planning thread hands it over.
struct PlannedImport {
    BuiltImportPlan built;
    ImportPlanView view;
};

// Stops the plan being built when a newer one is asked for or the dialog goes.
class ImportPlanStop {
public:
    ImportPlanStop() = default;
    ImportPlanStop(ImportPlanStop&& other) noexcept;
    ImportPlanStop& operator=(ImportPlanStop&& other) noexcept;
    ImportPlanStop(const ImportPlanStop&) = delete;
    ImportPlanStop& operator=(const ImportPlanStop&) = delete;
    ~ImportPlanStop();

    // Stops the plan of the token handed out last and hands out a new one.
    [[nodiscard]] std::stop_token renew();

private:
    std::stop_source source_{std::nostopstate};
};

// A dialog's state. A plan of many rows takes long to free (a million, the better part
// of a second): the plan a dialog lets go of, replaced or with the dialog, is freed on
// a thread of its own.
struct DestinationImportDialogState {
    DestinationImportDialogState() = default;
    DestinationImportDialogState(DestinationImportDialogState&&) = default;
    DestinationImportDialogState& operator=(DestinationImportDialogState&& other) noexcept;
    ~DestinationImportDialogState();

    // The loaded bundle, kept unchanged so that it can be planned again; shared with
    // the threads that plan it.
    std::shared_ptr<const DestinationImportLoadedPayload> loaded;
    // The latest plan that arrived (none until the first does), what the dialog shows
    // of it, and the model's revision it was planned from.
    std::optional<DestinationCsvImportPlan> plan;
    std::optional<ImportPlanView> view;
    std::uint64_t plan_revision = 0;
    // "Replace/sync existing destinations and groups".
    bool sync = false;
    // "Create new destinations/groups without IDs".
    bool create_missing = true;
    // Confirm was pressed: the plan being built is sent when it arrives without error.
    bool confirm_when_planned = false;
    lib_utils::LatestBuild<PlannedImport> plans;
    ImportPlanStop stop;
    ImportPlanner planner;
    // Asks for the frame that shows an arrived plan.
    std::function<void()> wake;

    [[nodiscard]] ImportOptions options() const { return {create_missing, sync}; }
    // Whether a plan is being built (or waits to be): the dialog shows no plan then.
    [[nodiscard]] bool planning() const { return plans.busy(); }
};

// The state of a dialog just opened with `loaded` (options at their defaults), its
// first plan asked for; `wake` runs on the planning thread once a plan is built.
[[nodiscard]] DestinationImportDialogState open_import_dialog(const lib_utils::Shared<lib_model::model::Model>& model,
                                                              DestinationImportLoadedPayload loaded,
                                                              std::function<void()> wake = {},
                                                              ImportPlanner planner = plan_import_from_model);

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

// Takes a plan that arrived, if one did, as the one shown.
void take_arrived_plan(DestinationImportDialogState& state);

// Takes a plan that arrived, then carries out `requests` in the order rebuild, confirm,
// close. Returns the command to send when a confirmed plan, built from the model as it
// is now, has no error (the dialog then closes); a confirmed plan with errors keeps the
// dialog open with that plan. Never blocks: a confirm that needs a new plan asks for
// it and sends it from a later call, once it has arrived.
[[nodiscard]] std::optional<lib_model::commands::model::ModelCmd> apply_import_requests(
    std::optional<DestinationImportDialogState>& dialog, const lib_utils::Shared<lib_model::model::Model>& model,
    const ImportDialogRequests& requests);

// Draws the dialog while `dialog` holds a state, then applies the frame's requests,
// sending a confirmed import through `messenger`. `modal_id` tells the dialogs of
// different editor hosts apart.
void show_import_dialog(Context& ctx, std::string_view modal_id, std::optional<DestinationImportDialogState>& dialog,
                        const lib_utils::Shared<lib_model::model::Model>& model,
                        const lib_model::messenger::Messenger& messenger);

// Draws the summary, status line and diagnostics of a plan with its view; true when it
// may be confirmed (no error diagnostic).
bool show_destination_import_plan(Context& ctx, const DestinationCsvImportPlan& plan, ImportPlanView& view);
// Draws the diagnostics of a plan in view, wrapped at the area's width.
void show_import_diagnostics(Context& ctx, const DestinationCsvImportPlan& plan, ImportDiagnosticsLayout& layout);
// The same with a view made for the frame.
bool show_destination_import_plan(Context& ctx, const DestinationCsvImportPlan& plan);
void show_import_diagnostics(Context& ctx, const DestinationCsvImportPlan& plan);

}  // namespace lib_gui::editors::dest_dict_editor
