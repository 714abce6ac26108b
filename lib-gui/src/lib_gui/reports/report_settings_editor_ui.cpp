/*
 * Draws the export options as ImGui check boxes bound straight to the caller's settings, so a
 * click is written into them at once and there is no copy to apply later. Each box reports whether
 * it changed in this frame, and the answers are joined into the one return value. Nothing is saved
 * here; that return value is the only notice of a change.
 */
#include "lib_gui/reports/report_settings_editor_ui.hpp"

#include <imgui.h>

#include <string>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"

namespace lib_gui::reports {
namespace {

// The translated label also serves as the box's ImGui id, so two boxes with the same text need
// different id scopes around them.
bool check_box(Context& ctx, lib_i18n::MessageId label, bool& value, bool enabled = true) {
    const std::string text = i18n::text(ctx, label);
    ImGui::BeginDisabled(!enabled);
    const bool changed = ImGui::Checkbox(text.c_str(), &value);
    ImGui::EndDisabled();
    return changed;
}

void heading(Context& ctx, lib_i18n::MessageId label) {
    const std::string text = i18n::text(ctx, label);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace

bool show_settings(Context& ctx, lib_settings::report_export::ReportExportSettings& s, bool in_dialog) {
    bool changed = false;
    ImGui::PushID("location_plan_export");
    heading(ctx, "report-formats");
    // `|=` evaluates its right side whatever `changed` already holds; with `||` the remaining
    // boxes would not be drawn in the frame of a change.
    changed |= check_box(ctx, "report-format-svg", s.export_to_svg);
    widgets::hover_text(ctx, i18n::text(ctx, "report-format-svg-hint"));
    changed |= check_box(ctx, "report-format-pdf", s.export_to_pdf);
    widgets::hover_text(ctx, i18n::text(ctx, "report-format-pdf-hint"));
    if (in_dialog) {
        lib_gui::section_gap();
    } else {
        add_space(12.0f);
    }
    heading(ctx, "report-content");
    // Pushed before BeginTable, which fixes the horizontal padding for the whole table, and popped
    // outside the `if`, so that push and pop balance even when the table is not drawn.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, in_dialog ? 4.5f : 3.0f));
    if (ImGui::BeginTable("location_plan_export_options", 3, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        changed |= check_box(ctx, "report-content-signs", s.include_signs);

        ImGui::TableNextRow();
        // This row and the decisions row use the same label texts for their second and third
        // boxes; the pushed id keeps those ids apart.
        ImGui::PushID("targets");
        ImGui::TableNextColumn();
        changed |= check_box(ctx, "report-content-targets", s.include_target_points);
        ImGui::TableNextColumn();
        // The box before this one has already written its new value, so turning the points off
        // disables this box in the same frame.
        changed |= check_box(ctx, "report-content-labels", s.include_target_labels, s.include_target_points);
        ImGui::TableNextColumn();
        changed |= check_box(ctx, "report-content-associations", s.include_target_associations,
                             s.include_target_points);
        ImGui::PopID();

        ImGui::TableNextRow();
        ImGui::PushID("decisions");
        ImGui::TableNextColumn();
        changed |= check_box(ctx, "report-content-decisions", s.include_decision_points);
        ImGui::TableNextColumn();
        changed |= check_box(ctx, "report-content-labels", s.include_decision_labels, s.include_decision_points);
        ImGui::TableNextColumn();
        changed |= check_box(ctx, "report-content-associations", s.include_decision_associations,
                             s.include_decision_points);
        ImGui::PopID();

        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        changed |= check_box(ctx, "report-content-paths", s.include_paths);
        widgets::hover_text(ctx, i18n::text(ctx, "report-content-paths-hint"));
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
    return changed;
}

}  // namespace lib_gui::reports
