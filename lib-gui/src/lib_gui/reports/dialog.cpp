/*
 * Draws the export dialog frame by frame and runs the export when its button is pressed. The
 * widgets write straight into the dialog's fields and export_report reads those same fields, so an
 * export uses the choices on screen. plan_only picks the path in both: when set, one plan file is
 * saved, otherwise a bundle is built from the levels in the selector table. The export runs inside
 * show, after the modal has been drawn, and a failure is kept in error for the body to display on
 * the next frame.
 */
#include "lib_gui/reports/dialog.hpp"

#include <imgui.h>

#include <algorithm>

#include "lib_gui/reports/report_bundle.hpp"
#include "lib_gui/reports/report_settings_editor_ui.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/font_load_queue.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/i18n/locale_labels.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/text/script_queries.hpp"
#include "lib_gui/toolkit/widgets/locale_combo.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/file_loader.hpp"

namespace lib_gui::reports {
namespace {

// Only en-GB has a translated name here; another tag, such as fr-FR, is shown as it stands.
std::string report_language_text(const lib_i18n::UiContext& ui, std::string_view tag) {
    if (tag == "en-GB") return ui.text("language-en-gb");
    return std::string(tag);
}

// A wrap position of 0 wraps at the right edge of the window or table column. The text is drawn
// unformatted, so a percent sign in a message is harmless.
void report_wrapped(const std::string& text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
}

}  // namespace

// The selector is built from model_handle before the handle is moved from. That order comes from
// the class, where selector_table is declared before model, and not from the order of this list,
// so keep it when rearranging the fields.
ReportDialog::ReportDialog(ModelHandle model_handle, SettingsHandle settings_handle,
                           std::shared_ptr<const PlanExporter> plan_exporter)
    : selector_table(report_selector::ReportSelector(model_handle)),
      model(std::move(model_handle)),
      settings(std::move(settings_handle)),
      catalogues(lib_i18n::Catalogues::bundled()),
      plans(std::move(plan_exporter)) {
    // The level selector takes the dialog's whole width.
    selector_table.fill_width = true;
    // Reads through the member, as the parameter has been moved from by now.
    auto guard = model.read();
    output_language = guard->presentation.output_language;
    formatting_locale = guard->presentation.output_formatting_locale;
}

lib_utils::Status ReportDialog::export_report(const lib_i18n::UiContext& ui) {
    // Must live until the export has finished: the plan options and the bundle request both hold a
    // plain pointer to this report context.
    auto report = catalogues.report_with_locale(output_language, formatting_locale);
    if (!report) return lib_utils::fail("{}", report.error().display());

    if (plan_only) {
        PlanExportOptions options{&*report, {}};
        // Starts from default settings instead of the stored ones, so the location-plan options
        // have no influence on a single plan. The file format travels separately, as
        // plan_only->second.
        options.settings = lib_settings::report_export::ReportExportSettings{};
        options.settings.export_to_pdf = true;
        options.settings.include_signs = true;
        auto saved = plans->save_file(plan_only->first, plan_only->second, options);
        if (!saved) return std::unexpected(saved.error());
        return lib_utils::ok();
    }

    reports::ReportBundleRequest request;
    request.model = model;
    request.settings = settings;
    const auto& selector = selector_table.source();
    request.plan_levels = selector.levels_for_location_plan();
    request.boq_levels = selector.levels_for_boq();
    request.schedule_levels = selector.levels_for_message_schedule();
    request.csv_localised = csv_localised;
    request.report = &*report;
    request.started = clock();
    request.plans = plans.get();
    auto bundle = reports::build_report_bundle(request);
    if (!bundle) return std::unexpected(bundle.error());
    // The archive is moved into the save call, so the bundle no longer holds usable data
    // afterwards, even when saving fails.
    auto saved = lib_utils::file_loader::save_to_file(bundle->suggested_name, std::nullopt, ui.text("file-filter-zip"),
                                                      {"zip"}, std::move(bundle->archive));
    if (!saved) return std::unexpected(saved.error());
    return lib_utils::ok();
}

void ReportDialog::show(Context& ctx) {
    if (!open) return;
    const lib_i18n::UiContext& ui = i18n::context(ctx);
    const auto languages = catalogues.languages();
    // Runs each frame the dialog is open, so choosing another output language leads to a request
    // for its font on the next frame. A language the catalogues do not list requests nothing.
    if (std::ranges::find(languages, output_language) != languages.end()) {
        if (auto font = text::language_font(output_language)) lib_gui::fonts::request(ctx, *font);
    }

    // Clicks are only recorded while the modal is being drawn and acted on after show returns, so
    // the export and its save panel never run between ImGui begin and end calls.
    bool export_clicked = false;
    bool cancel_clicked = false;
    lib_gui::Modal dialog(ctx, "project_report_modal");
    const auto outcome = dialog.with_width(lib_gui::width(plan_only ? 550.0f : 720.0f)).show([&] {
        lib_gui::header(ctx, ui.text(plan_only ? lib_i18n::MessageId("report-export-plan-title") : lib_i18n::MessageId("report-export-title")));
        lib_gui::vertical_body(ctx, [&] { show_body(ctx); });
        lib_gui::footer(ctx);
        export_clicked = ImGui::Button(ui.text("report-export-action").c_str());
        cancel_clicked = lib_gui::right_button(ui.text("common-cancel"));
    });
    if (export_clicked) {
        if (auto exported = export_report(ui)) {
            open = false;
        } else {
            error = exported.error().message;
            reveal_error_ = true;
        }
    }
    // Comes after the export, so a close request in the same frame as a failed export still closes
    // the dialog.
    if (cancel_clicked || outcome.should_close) open = false;
}

void ReportDialog::show_body(Context& ctx) {
    const lib_i18n::UiContext& ui = i18n::context(ctx);
    // Popped on the last line of the method; an early return added in between would leave ImGui's
    // style stack unbalanced.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 9.0f));

    // Levels.
    if (!plan_only) {
        widgets::strong_text(ctx, ui.text("report-include-levels"));
        ImGui::BeginChild("report_levels_scroll", ImVec2(0.0f, 220.0f), false, ImGuiWindowFlags_HorizontalScrollbar);
        ImGui::BeginGroup();
        // An empty item 620 wide keeps the content at least that wide, so a narrower child window
        // scrolls sideways.
        ImGui::Dummy(ImVec2(620.0f, 0.0f));
        selector_table.show_ui(ctx);
        ImGui::EndGroup();
        ImGui::EndChild();
    } else {
        // The name is copied out so that the model's read lock is released before anything is
        // drawn.
        std::string level;
        {
            auto guard = model.read();
            level = reports::level_name(*guard, plan_only->first);
        }
        ctx.note_text(level);
        ImGui::TextUnformatted(level.c_str());
        ImGui::SameLine();
        ImGui::TextUnformatted(plan_only->second == PlanFormat::Svg ? "SVG" : "PDF");
    }

    // The output conventions of this export.
    lib_gui::section_gap();
    report_wrapped(ui.text("report-override-hint"));
    // Pushed before BeginTable, which reads the padding, and popped outside the if, so the stack
    // balances even when the table is not drawn.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 4.5f));
    if (ImGui::BeginTable("report_output_conventions", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(ui.text("project-output-language").c_str());
        ImGui::TableNextColumn();
        // The ## prefix keeps the label invisible and leaves only an ID; the visible label is in
        // the column to the left.
        if (ImGui::BeginCombo("##report_output_language", report_language_text(ui, output_language).c_str())) {
            for (const std::string& tag : catalogues.languages()) {
                if (ImGui::Selectable(report_language_text(ui, tag).c_str(), tag == output_language)) {
                    output_language = tag;
                }
            }
            ImGui::EndCombo();
        }
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(ui.text("project-output-formatting").c_str());
        ImGui::TableNextColumn();
        widgets::locale_combo(ctx, "report_output_formatting", formatting_locale, locale_search,
                              i18n::formatting_locale_options());
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();

    if (!plan_only) {
        // CSV dialect.
        lib_gui::section_gap();
        widgets::strong_text(ctx, ui.text("report-csv-format"));
        // Both radio buttons show the same flag, one of them inverted, so exactly one is marked.
        if (ImGui::RadioButton(ui.text("report-csv-compatible").c_str(), !csv_localised)) csv_localised = false;
        ImGui::Indent();
        report_wrapped(ui.text("report-csv-compatible-explanation"));
        ImGui::Unindent();
        if (ImGui::RadioButton(ui.text("report-csv-localised").c_str(), csv_localised)) csv_localised = true;
        ImGui::Indent();
        report_wrapped(ui.text("report-csv-localised-explanation"));
        ImGui::Unindent();
        report_wrapped(ui.text("report-csv-plan-explanation"));

        // Location-plan options: the stored settings, written back at once.
        lib_gui::section_gap();
        // The editor works on a copy. The read lock ends with the inner block, so it is not still
        // held when the write lock is taken below.
        lib_settings::report_export::ReportExportSettings options;
        {
            auto guard = settings.read();
            options = guard->report_export;
        }
        // The write lock is taken only when the editor reports a change, and the whole group of
        // options is then replaced.
        if (reports::show_settings(ctx, options, true)) settings.write()->report_export = options;
    }

    if (error) {
        ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().error_fg_color.to_imgui());
        report_wrapped(ui.text("report-export-error"));
        ImGui::PopStyleColor();
        if (ImGui::CollapsingHeader(ui.text("technical-details").c_str())) {
            ctx.note_text(*error);
            report_wrapped(*error);
        }
        const bool failed_font = lib_gui::fonts::queue(ctx).has_failures();
        if (failed_font && ImGui::Button(ui.text("fonts-retry").c_str())) {
            lib_gui::fonts::retry_failed(ctx);
            // Hides the error section without exporting again; the user has to press the export
            // button once more.
            error.reset();
        }
        // The section lies at the end of a body that may be taller than the window:
        // a new failure scrolls the body down to it, so Export is seen to answer.
        if (reveal_error_) {
            // A ratio of 1 brings the current position to the bottom edge of the visible area. The
            // flag is cleared straight after, as scrolling every frame would stop the user from
            // moving back up to the choices.
            ImGui::SetScrollHereY(1.0f);
            reveal_error_ = false;
        }
    }
    ImGui::PopStyleVar();
}

}  // namespace lib_gui::reports
