/*
 * Turns the bytes of one or two CSV files into a plan for changing the destination dictionary,
 * shows that plan in a modal dialog and, once confirmed, sends its command. Opening the dialog or
 * changing an option requests a plan, which a job builds from a copy of the model and hands back
 * with its ready-made texts and the model revision it was built from. A frame first takes over an
 * arrived plan, then draws while collecting requests, and applies those after drawing, because
 * applying may destroy the dialog state. A confirm is held as a flag until a plan is there to
 * answer it. Superseding a plan or closing the dialog signals the running job to stop.
 */
#include "lib_gui/editors/dest_dict_editor/import_dialog.hpp"

#include <imgui.h>

#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <utility>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/cursor.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/style.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_utils/fatal.hpp"

namespace lib_gui::editors::dest_dict_editor {
namespace {

using lib_model::dest_dict::csv::DestinationCsvImportDiagnostic;
using lib_model::dest_dict::csv::DestinationCsvImportSeverity;
using lib_model::messenger::Msg;

// Caps the height of the scrolling area and also ends the height estimate in
// show_destination_import_plan early.
constexpr float kDiagnosticsMaxHeight = 180.0f;
// How long a frame measures diagnostics, once it has measured the least number.
constexpr std::chrono::milliseconds kDiagnosticsMeasureTime{8};

// The view borrows the payload's bytes, so the payload must outlive any request built from it. An
// absent file gives nullopt, while a present but empty file gives an empty view; the two stay
// distinct for the planner.
std::optional<std::string_view> text_of(const std::optional<lib_utils::Bytes>& bytes) {
    if (!bytes) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

void label(Context& ctx, const ImportTextLine& line) {
    const std::string text = i18n::text(ctx, line.id, line.args);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

// Info leaves the switch and shares the normal text colour with any value outside the enumeration.
GuiColor severity_color(Context& ctx, DestinationCsvImportSeverity severity) {
    const Visuals& visuals = ctx.style().visuals();
    switch (severity) {
        case DestinationCsvImportSeverity::Warning: return GuiColor::from_rgb(170, 110, 0);
        case DestinationCsvImportSeverity::Error: return visuals.error_fg_color;
        case DestinationCsvImportSeverity::Info: break;
    }
    return visuals.text_color();
}

}  // namespace

// Plans directly on the caller's model, on the calling thread and without a stop token, so the
// model must not change during the call. plan_import_from_model is the variant for a shared model.
DestinationCsvImportPlan build_import_plan(const lib_model::model::Model& model,
                                           const DestinationImportLoadedPayload& loaded, bool create_missing,
                                           bool sync) {
    const lib_model::dest_dict::csv::DestinationCsvImportSource source{model.destination_dictionary, model.levels,
                                                                       model.paths, model.sign_messages};
    const lib_model::dest_dict::csv::DestinationCsvImportRequest request{
        text_of(loaded.payloads.destinations_csv), text_of(loaded.payloads.memberships_csv), create_missing, sync};
    return lib_model::dest_dict::csv::plan_destination_csv_import(source, request);
}

// Works in two phases: a short one that copies the needed model parts under read access, and a
// long one that plans on the copy. Other users of the model therefore wait for the copying at
// most, not for the planning.
BuiltImportPlan plan_import_from_model(const lib_utils::Shared<lib_model::model::Model>& model,
                                       const DestinationImportLoadedPayload& loaded, ImportOptions options,
                                       std::stop_token stop) {
    namespace csv = lib_model::dest_dict::csv;
    BuiltImportPlan built;
    std::optional<csv::DestinationCsvImportModelCopy> copy;
    try {
        auto read = model.read();
        // Read while `read` is still held, so the number belongs to the same state as the copy.
        // apply_import_requests compares it with the current revision to tell whether the plan is
        // out of date.
        built.model_revision = model.revision();
        copy = csv::copy_import_source(
            {read->destination_dictionary, read->levels, read->paths, read->sign_messages});
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary plan with one error, so the dialog can report
        // it like any other: import_status_line counts 1 error and 0 warnings and picks the
        // blocked text.
        built.plan = DestinationCsvImportPlan::empty();
        built.plan.diagnostics.push_back(lib_model::dest_dict::csv::DestinationCsvImportDiagnostic::error(
            "Not enough memory to plan the destination dictionary import"));
        return built;
    }
    const csv::DestinationCsvImportRequest request{.destinations_csv = text_of(loaded.payloads.destinations_csv),
                                                   .memberships_csv = text_of(loaded.payloads.memberships_csv),
                                                   .create_missing = options.create_missing,
                                                   .sync = options.sync,
                                                   .stop = std::move(stop)};
    // `read` went out of scope with the try block, so nothing is locked here. `copy` is filled at
    // this point, since the catch branch has returned.
    built.plan = csv::plan_destination_csv_import(*copy, request);
    return built;
}

// The moved-from object is left with a source that has no stop state, so its destructor's stop
// request does nothing and cannot stop the job that now belongs to the new owner.
ImportPlanStop::ImportPlanStop(ImportPlanStop&& other) noexcept
    : source_(std::exchange(other.source_, std::stop_source(std::nostopstate))) {}

// The job held so far is stopped before the other's source is taken over, as nobody could stop it
// afterwards. The self check keeps an assignment to itself from stopping its own job.
ImportPlanStop& ImportPlanStop::operator=(ImportPlanStop&& other) noexcept {
    if (this != &other) {
        source_.request_stop();
        source_ = std::exchange(other.source_, std::stop_source(std::nostopstate));
    }
    return *this;
}

ImportPlanStop::~ImportPlanStop() { source_.request_stop(); }

// A stop request cannot be withdrawn, so the next job needs a fresh source; a token from the old
// one would already be stopped.
std::stop_token ImportPlanStop::renew() {
    source_.request_stop();
    source_ = std::stop_source();
    return source_.get_token();
}

namespace {

// Asks for the plan of the dialog's bytes and options from the model as it is then; a
// plan still being built for other options is stopped.
void request_plan(DestinationImportDialogState& state, const lib_utils::Shared<lib_model::model::Model>& model) {
    // The job captures by value and holds no reference to `state`, which may be moved or destroyed
    // while it runs. Sharing `loaded` keeps alive the bytes that the request's text views point
    // into. renew() runs while the captures are built, so the previous job is told to stop before
    // the new one is requested.
    state.plans.request(
        [planner = state.planner, model, loaded = state.loaded, options = state.options(), stop = state.stop.renew()] {
            BuiltImportPlan built = planner(model, *loaded, options, stop);
            // The texts are made in the job too, which spares the drawing thread a pass over a
            // long diagnostics list. This must come before the move of `built` in the next
            // statement.
            ImportPlanView view = import_plan_view(built.plan);
            return PlannedImport{std::move(built), std::move(view)};
        },
        state.wake);
}

// From this many items and diagnostics together a plan is freed on a thread of its own.
constexpr std::uint64_t kPlanFreedApart = 10'000;

// Its diagnostics and items (one for each row that changes something and each clean-up;
// counted, since a confirmed plan's command has been taken).
std::uint64_t plan_size(const DestinationCsvImportPlan& p) {
    return p.diagnostics.size() + p.destinations_created + p.destinations_updated + p.groups_created +
           p.groups_updated + p.memberships_created + p.hierarchy_rows_created + p.destinations_removed +
           p.groups_removed + p.memberships_removed + p.hierarchy_rows_removed + p.target_bindings_cleared +
           p.manual_messages_removed;
}

// Empties `plan`; a large one is freed on a thread of its own (here when none can be had).
void let_go(std::optional<DestinationCsvImportPlan>& plan) {
    // Example: 4,000 diagnostics and 6,000 created destinations make 10,000 and go to a thread;
    // one fewer is freed right here.
    if (plan && plan_size(*plan) >= kPlanFreedApart) {
        // Moving out of an optional leaves it engaged, so the reset at the end is needed on this
        // path as well. The thread clears the optional itself instead of just dropping its
        // pointer, so the contents are freed there even if the local `held` is released last.
        auto held = std::make_shared<std::optional<DestinationCsvImportPlan>>(std::move(plan));
        (void)lib_utils::spawn_detached([held] { held->reset(); });
    }
    plan.reset();
}

}  // namespace

// Destroys and rebuilds the object in place, so replacing a dialog takes the same path as closing
// one, including let_go for a large plan. Without the self check the new object would be built
// from one already destroyed.
DestinationImportDialogState& DestinationImportDialogState::operator=(DestinationImportDialogState&& other) noexcept {
    if (this != &other) {
        std::destroy_at(this);
        std::construct_at(this, std::move(other));
    }
    return *this;
}

DestinationImportDialogState::~DestinationImportDialogState() { let_go(plan); }

DestinationImportDialogState open_import_dialog(const lib_utils::Shared<lib_model::model::Model>& model,
                                                DestinationImportLoadedPayload loaded, std::function<void()> wake,
                                                ImportPlanner planner) {
    DestinationImportDialogState state;
    state.loaded = std::make_shared<const DestinationImportLoadedPayload>(std::move(loaded));
    state.planner = std::move(planner);
    state.wake = std::move(wake);
    // Must come last, because the request reads the bytes, planner and wake callback set above.
    // The returned state has no plan yet; take_arrived_plan brings it in a later call.
    request_plan(state, model);
    return state;
}

// Errors rule out confirming, warnings do not. The empty last member is the layout cache of the
// diagnostics list, so a new plan starts with nothing measured.
ImportPlanView import_plan_view(const DestinationCsvImportPlan& plan) {
    return {import_summary_lines(plan), import_status_line(plan), !plan.has_errors(), {}};
}

// Gives one line per kind of change that has a nonzero count. Example: 3 destinations created and
// 1 skipped give a create line with 3, 0, 0, 0 and a skip line with 1, 0, 0, 0.
std::vector<ImportTextLine> import_summary_lines(const DestinationCsvImportPlan& plan) {
    struct Row {
        lib_i18n::MessageId id;
        std::uint64_t destinations, groups, memberships, hierarchy;
    };
    // The update row passes 0 for memberships and hierarchy, so the four messages can share one
    // set of arguments.
    const Row rows[] = {
        {"dictionary-import-create-summary", plan.destinations_created, plan.groups_created, plan.memberships_created,
         plan.hierarchy_rows_created},
        {"dictionary-import-update-summary", plan.destinations_updated, plan.groups_updated, 0, 0},
        {"dictionary-import-remove-summary", plan.destinations_removed, plan.groups_removed, plan.memberships_removed,
         plan.hierarchy_rows_removed},
        {"dictionary-import-skip-summary", plan.destinations_skipped, plan.groups_skipped, plan.memberships_skipped,
         plan.hierarchy_rows_skipped},
    };
    std::vector<ImportTextLine> lines;
    for (const Row& row : rows) {
        if (row.destinations + row.groups + row.memberships + row.hierarchy == 0) continue;
        lines.push_back({row.id,
                         {{"destinations", row.destinations},
                          {"groups", row.groups},
                          {"memberships", row.memberships},
                          {"hierarchy", row.hierarchy}}});
    }
    // The "no changes" line needs both no clean-up and no line from the loop. A plan that merely
    // skips rows therefore shows its skip line instead.
    if (plan.target_bindings_cleared != 0 || plan.manual_messages_removed != 0) {
        lines.push_back({"dictionary-import-cleanup",
                         {{"bindings", plan.target_bindings_cleared}, {"messages", plan.manual_messages_removed}}});
    } else if (lines.empty()) {
        lines.push_back({"dictionary-import-no-changes", {}});
    }
    return lines;
}

// Errors take precedence over warnings: 2 errors and 3 warnings give the blocked text with both
// numbers, 0 and 3 the warnings text, and a plan with nothing but Info entries counts as ready.
ImportTextLine import_status_line(const DestinationCsvImportPlan& plan) {
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
    for (const DestinationCsvImportDiagnostic& d : plan.diagnostics) {
        if (d.severity == DestinationCsvImportSeverity::Error) ++errors;
        if (d.severity == DestinationCsvImportSeverity::Warning) ++warnings;
    }
    if (errors != 0) return {"dictionary-import-blocked", {{"errors", errors}, {"warnings", warnings}}};
    if (warnings != 0) return {"dictionary-import-warnings", {{"warnings", warnings}}};
    return {"dictionary-import-ready", {}};
}

lib_i18n::MessageId import_severity_id(DestinationCsvImportSeverity severity) {
    switch (severity) {
        case DestinationCsvImportSeverity::Warning: return "dictionary-import-warning";
        case DestinationCsvImportSeverity::Error: return "dictionary-import-error";
        case DestinationCsvImportSeverity::Info: break;
    }
    return "dictionary-import-info";
}

// A diagnostic without a row gets a message of its own, so no placeholder row number is needed.
// The severity text is moved in both branches, of which a single one runs.
ImportTextLine import_diagnostic_line(const DestinationCsvImportDiagnostic& diagnostic, std::string severity_text) {
    if (diagnostic.row) {
        return {"dictionary-import-diagnostic-row",
                {{"severity", std::move(severity_text)}, {"details", diagnostic.message}, {"row", *diagnostic.row}}};
    }
    return {"dictionary-import-diagnostic", {{"severity", std::move(severity_text)}, {"details", diagnostic.message}}};
}

// Replaces plan, view and revision together, so they describe the same model state. If nothing has
// arrived, the previous plan stays, which makes repeated calls within a frame harmless.
void take_arrived_plan(DestinationImportDialogState& state) {
    if (auto planned = state.plans.take()) {
        let_go(state.plan);
        state.plan = std::move(planned->built.plan);
        state.view = std::move(planned->view);
        state.plan_revision = planned->built.model_revision;
    }
}

// The order matters: an arrived plan is taken first so that the requests see the newest one, a
// rebuild comes before a confirm, and closing comes last. The result is the command to send, or
// nothing while the dialog waits, is blocked or is closed.
std::optional<lib_model::commands::model::ModelCmd> apply_import_requests(
    std::optional<DestinationImportDialogState>& dialog, const lib_utils::Shared<lib_model::model::Model>& model,
    const ImportDialogRequests& requests) {
    std::optional<lib_model::commands::model::ModelCmd> command;
    if (!dialog) return command;
    DestinationImportDialogState& state = *dialog;
    take_arrived_plan(state);
    if (requests.rebuild) {
        // A confirm still waiting was given for the previous options and must not carry over to
        // the plan for the new ones.
        state.confirm_when_planned = false;
        request_plan(state, model);
    }
    if (requests.confirm) {
        // The confirm is remembered, not answered at once. Example: a plan from revision 7 with
        // the model at 8 starts a new plan, and the flag waits until that one arrives; with the
        // model still at 7 the command is returned by this same call.
        state.confirm_when_planned = true;
        // A confirm plans again from the model as it is now: the shown plan may be
        // older than a change made meanwhile.
        if (!state.planning() && (!state.plan || state.plan_revision != model.revision())) request_plan(state, model);
    }
    if (state.confirm_when_planned && !state.planning() && state.plan) {
        // Cleared before the check, so a fresh plan that turns out to have errors uses up the
        // confirm. The dialog then stays open with the diagnostics, and the user has to confirm
        // again.
        state.confirm_when_planned = false;
        if (state.view && state.view->may_confirm) {
            // The command has to be moved out before the reset, which destroys the plan and leaves
            // `state` dangling; nothing below may use `state`.
            command = std::move(state.plan->command);
            dialog.reset();
        }
    }
    if (requests.close) dialog.reset();
    return command;
}

namespace {

// A diagnostic's line as the dialog shows it.
std::string import_diagnostic_text(Context& ctx, const DestinationCsvImportDiagnostic& diagnostic) {
    const ImportTextLine line = import_diagnostic_line(diagnostic, i18n::text(ctx, import_severity_id(diagnostic.severity)));
    return i18n::text(ctx, line.id, line.args);
}

}  // namespace

// Draws just the lines in view of a possibly very long list of wrapped texts with differing
// heights. Heights are measured a portion per frame and kept in `layout`, while the rest is
// estimated. The cache does not notice other diagnostics, so a different plan needs a fresh
// layout.
void show_import_diagnostics(Context& ctx, const DestinationCsvImportPlan& plan, ImportDiagnosticsLayout& layout) {
    const std::vector<DestinationCsvImportDiagnostic>& diagnostics = plan.diagnostics;
    if (diagnostics.empty()) {
        label(ctx, {"dictionary-import-no-diagnostics", {}});
        return;
    }
    // Wrapped at the area's width: a diagnostic names what a file must hold (the columns
    // a header lacks, how to save the file), which a line running out of sight would hide.
    ImGui::PushTextWrapPos(0.0f);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float wrap_width = ImGui::CalcWrapWidthForPos(window->DC.CursorPos, 0.0f);
    // Measured heights hold for one wrap width, font size and font build. A change in any of them,
    // such as resizing the dialog, throws the heights away and measuring starts over.
    if (layout.wrap_width != wrap_width || layout.font_size != ImGui::GetFontSize() ||
        layout.font_builds != ctx.font_builds()) {
        layout = {wrap_width, ImGui::GetFontSize(), ctx.font_builds(), {}};
    }
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    // Entry i is the bottom of diagnostic i including the gap, which is also the top of i + 1.
    // Heights 20 and 40 with a gap of 4 give 24 and 68. The values ascend, as the binary search
    // below requires.
    std::vector<float>& bottoms = layout.bottoms;
    // Some more measured, as a text of the list is drawn.
    if (bottoms.size() < diagnostics.size()) {
        const auto deadline = std::chrono::steady_clock::now() + kDiagnosticsMeasureTime;
        const std::size_t from = bottoms.size();
        for (std::size_t i = from; i < diagnostics.size(); ++i) {
            // The clock is consulted once per batch, and not before the first batch is done. A
            // frame thus makes progress even when measuring is slow, and the list gets finished
            // eventually.
            if ((i - from) % kDiagnosticsMeasuredPerFrame == 0 && i != from &&
                std::chrono::steady_clock::now() > deadline) {
                break;
            }
            const std::string text = import_diagnostic_text(ctx, diagnostics[i]);
            ctx.note_text(text);
            const float height = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap_width).y;
            bottoms.push_back((bottoms.empty() ? 0.0f : bottoms.back()) + height + gap);
        }
        // Asks for another frame so that measuring goes on without user input.
        if (bottoms.size() < diagnostics.size()) ctx.request_repaint();
    }
    const std::size_t measured = bottoms.size();
    const float measured_bottom = measured == 0 ? 0.0f : bottoms.back();
    // An unmeasured diagnostic is taken to be one line high, so the scroll range may still grow
    // while measuring continues.
    const float unmeasured_step = ImGui::GetTextLineHeight() + gap;
    // With bottoms 24 and 68 and a step of 24, top_of(1) is 24, top_of(2) is 68 and top_of(4) is
    // 68 + 2 * 24 = 116. Passing the number of diagnostics gives the end of the whole list.
    const auto top_of = [&](std::size_t i) {
        if (i == 0) return 0.0f;
        if (i <= measured) return bottoms[i - 1];
        return measured_bottom + static_cast<float>(i - measured) * unmeasured_step;
    };
    // The diagnostics in view, from the first whose bottom lies below the view's top.
    const float start_y = ImGui::GetCursorPosY();
    // Converts the scroll position to the list's own coordinates; it is negative while something
    // above the list is still in view.
    const float view_top = ImGui::GetScrollY() - start_y;
    const float view_bottom = view_top + ImGui::GetWindowHeight();
    std::size_t first = 0;
    if (view_top > 0.0f) {
        if (view_top < measured_bottom) {
            // Finds the first bottom strictly greater than view_top. With bottoms 24 and 68 and a
            // view_top of 24 that is index 1, as diagnostic 0 ends exactly at the edge.
            first = static_cast<std::size_t>(std::upper_bound(bottoms.begin(), bottoms.end(), view_top) -
                                             bottoms.begin());
        } else {
            // Beyond the measured part the index follows from the estimated step: for view_top
            // 120, (120 - 68) / 24 truncates to 2, so drawing starts at 4, whose top is 116. An
            // index past the end simply draws nothing.
            first = measured + static_cast<std::size_t>((view_top - measured_bottom) / unmeasured_step);
        }
    }
    for (std::size_t i = first; i < diagnostics.size() && top_of(i) < view_bottom; ++i) {
        const DestinationCsvImportDiagnostic& d = diagnostics[i];
        const std::string text = import_diagnostic_text(ctx, d);
        ctx.note_text(text);
        ImGui::SetCursorPosY(start_y + top_of(i));
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(severity_color(ctx, d.severity).to_imgui()));
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopStyleColor();
    }
    // The list is as high as all of its lines.
    const float list_bottom = window->Pos.y - window->Scroll.y + start_y + top_of(diagnostics.size()) - gap;
    // ImGui derives the scroll range from this position. Without it the range would end at the
    // last line drawn, and the lines below could not be reached.
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, list_bottom);
    ImGui::PopTextWrapPos();
}

// For callers that keep no layout; measuring starts from the beginning on each call.
void show_import_diagnostics(Context& ctx, const DestinationCsvImportPlan& plan) {
    ImportDiagnosticsLayout layout;
    show_import_diagnostics(ctx, plan, layout);
}

// Draws the texts prepared in `view` and returns whether the plan may be confirmed. `view` is not
// const because its layout cache is filled here and has to survive to the next frame.
bool show_destination_import_plan(Context& ctx, const DestinationCsvImportPlan& plan, ImportPlanView& view) {
    widgets::strong_text(ctx, i18n::text(ctx, "dictionary-import-summary"));
    for (const ImportTextLine& line : view.summary) label(ctx, line);
    separator(ctx);
    widgets::strong_text(ctx, i18n::text(ctx, view.status.id, view.status.args));
    // As high as the wrapped diagnostics (one line when there are none), at most the cap.
    const ImGuiStyle& style = ImGui::GetStyle();
    // The scrollbar's width is deducted beforehand, because the child area may show one and wrap
    // its text more narrowly. The lower bound of 1 matters because ImGui does not wrap at a width
    // of 0 or less.
    const float wrap_width = std::max(1.0f, ImGui::GetContentRegionAvail().x - style.ScrollbarSize);
    float wanted = ImGui::GetTextLineHeightWithSpacing();
    if (!plan.diagnostics.empty()) {
        wanted = 0.0f;
        for (const DestinationCsvImportDiagnostic& d : plan.diagnostics) {
            const std::string text = import_diagnostic_text(ctx, d);
            wanted += ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap_width).y +
                      style.ItemSpacing.y;
            // Measuring stops at the cap, so a long list costs a few texts per frame: with 24 per
            // line, the eighth reaches 192 and ends the loop.
            if (wanted >= kDiagnosticsMaxHeight) break;
        }
    }
    // The height is kept at 1 or more because ImGui takes 0 as "use the remaining space".
    ImGui::BeginChild("##import_diagnostics", ImVec2(0.0f, std::min(kDiagnosticsMaxHeight, std::max(1.0f, wanted))),
                      false, ImGuiWindowFlags_NoSavedSettings);
    show_import_diagnostics(ctx, plan, view.diagnostics);
    ImGui::EndChild();
    return view.may_confirm;
}

bool show_destination_import_plan(Context& ctx, const DestinationCsvImportPlan& plan) {
    ImportPlanView view = import_plan_view(plan);
    return show_destination_import_plan(ctx, plan, view);
}

void show_import_dialog(Context& ctx, std::string_view modal_id, std::optional<DestinationImportDialogState>& dialog,
                        const lib_utils::Shared<lib_model::model::Model>& model,
                        const lib_model::messenger::Messenger& messenger) {
    if (!dialog) return;
    // Widgets just record what was asked. The dialog is changed after drawing, since a reset in
    // the middle would destroy the `state` that the lambda is still using.
    ImportDialogRequests requests;
    DestinationImportDialogState& state = *dialog;
    // Before drawing: the frame a finished plan's repaint brings shows that plan (taken
    // after drawing, it would wait for the next input).
    take_arrived_plan(state);
    lib_gui::Modal window(ctx, modal_id);
    const auto outcome = window.with_width(std::clamp(lib_gui::width(620.0f), 180.0f, 620.0f)).show([&] {
        lib_gui::header(ctx, i18n::text(ctx, "dictionary-import-title"));
        bool may_confirm = false;
        lib_gui::scroll_body(ctx, {true, true}, [&] {
            label(ctx, {"dictionary-import-source", {{"source", state.loaded->source_name}}});
            ctx.note_text(state.loaded->source_name);
            label(ctx, {"dictionary-import-files", {}});
            if (state.loaded->payloads.destinations_csv) {
                ImGui::SameLine();
                ImGui::TextUnformatted("destinations.csv");
            }
            if (state.loaded->payloads.memberships_csv) {
                ImGui::SameLine();
                ImGui::TextUnformatted("memberships.csv");
            }
            separator(ctx);
            // The checkbox writes the option straight into the state; the new plan is requested
            // after drawing and reads it from there.
            if (ImGui::Checkbox(i18n::text(ctx, "dictionary-import-sync").c_str(), &state.sync)) requests.rebuild = true;
            (void)widgets::hover_text(ctx, i18n::text(ctx, "dictionary-import-sync-hint"));
            if (ImGui::Checkbox(i18n::text(ctx, "dictionary-import-create-missing").c_str(), &state.create_missing)) {
                requests.rebuild = true;
            }
            separator(ctx);
            // While a plan is being built an older one is hidden, and may_confirm stays false, so
            // the confirm button is disabled until the plan for the current options is shown.
            if (state.planning() || !state.plan || !state.view) {
                ctx.set_cursor(CursorIcon::Wait);
                label(ctx, {"dictionary-import-reading", {}});
            } else {
                may_confirm = show_destination_import_plan(ctx, *state.plan, *state.view);
            }
        });
        lib_gui::footer(ctx);
        ImGui::BeginDisabled(!may_confirm);
        if (ImGui::Button(i18n::text(ctx, "dictionary-import-confirm").c_str())) requests.confirm = true;
        ImGui::EndDisabled();
        const std::string cancel = i18n::text(ctx, "common-cancel");
        const float cancel_width = ImGui::CalcTextSize(cancel.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
        // Aligns the cancel button to the right edge: with a content edge at 600 and a button
        // width of 80 it starts at 520. In a narrow window the current cursor position wins, so it
        // does not overlap the confirm button.
        ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetContentRegionMax().x - cancel_width));
        if (ImGui::Button(cancel.c_str())) requests.close = true;
    });
    if (outcome.should_close) requests.close = true;
    // `dialog` may be empty after this call, so `state` must not be used any more. The command was
    // moved out beforehand and does not depend on the dialog.
    if (auto command = apply_import_requests(dialog, model, requests)) {
        messenger.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
    }
}

}  // namespace lib_gui::editors::dest_dict_editor
