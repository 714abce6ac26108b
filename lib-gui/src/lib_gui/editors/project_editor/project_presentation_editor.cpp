/*
 * Draws the grid of project units and output conventions, writing each pick straight into the
 * values the caller lends. ProjectPresentationEditor::ui copies those values on entry, draws the
 * rows and compares the copies with the values at the end, so its result does not depend on what
 * the single rows report. The preset row comes first and is applied at once, so the unit rows
 * below already show its units. The editor holds no state between frames; the search texts of the
 * two locale pickers live in the GUI memory under ids derived from the grid's.
 */
#include "lib_gui/editors/project_editor/project_presentation_editor.hpp"

#include <imgui.h>

#include <vector>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/i18n/locale_labels.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/memory.hpp"
#include "lib_gui/toolkit/widgets/locale_combo.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_model/message_sorting/collation_locales.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::editors::project_editor {

void controls(Context& ctx, MeasurementPreset current, std::optional<MeasurementPreset>& choice) {
    bool first = true;
    for (const MeasurementPreset preset : {MeasurementPreset::Metric, MeasurementPreset::Imperial}) {
        if (!first) ImGui::SameLine();
        first = false;
        const std::string text = i18n::text(ctx, lib_model::project_presentation::display_name(preset));
        const bool on = current == preset;
        // The size is that of the text because a selectable of zero width would take the rest of
        // the line and leave no room for the next one. A click on the preset already in force sets
        // no choice.
        if (ImGui::Selectable(text.c_str(), on, 0, ImGui::CalcTextSize(text.c_str())) && !on) choice = preset;
    }
    if (current == MeasurementPreset::Custom) {
        ImGui::SameLine();
        const std::string text = i18n::text(ctx, "measurement-preset-custom");
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
    }
}

namespace {

constexpr std::string_view kLogTarget = "lib_gui::model::project_editor";

const std::vector<widgets::LocaleOption>& project_locale_options() {
    // Built on the first call and kept for the life of the program, so a picker drawn every frame
    // does not copy the registry's names again.
    static const std::vector<widgets::LocaleOption> options = [] {
        std::vector<widgets::LocaleOption> all;
        for (const auto& row : lib_model::message_sorting::collation_locale_registry()) {
            all.push_back({std::string(row.bcp47_tag), std::string(row.english_name)});
        }
        return all;
    }();
    return options;
}

}  // namespace

bool accept_project_locale(std::string& locale, std::string_view picked) {
    // The picker calls this in each frame it is drawn, so an unchanged tag leaves before the
    // lookup and cannot fill the log, even if the registry lacks it.
    if (picked == locale) return false;
    const auto accepted = lib_model::message_sorting::ProjectLocale::from_bcp47_tag(picked);
    if (!accepted) {
        OVX_LOG(lib_utils::log::Level::Warn, kLogTarget, "Not a registered project locale: {}", picked);
        return false;
    }
    locale = std::string(accepted->bcp47_tag());
    return true;
}

bool show_project_locale_control(Context& ctx, std::string& locale, std::string& search) {
    // The combo edits a copy, so a pick that is refused does not reach the caller's string.
    std::string working = locale;
    widgets::locale_combo(ctx, "project_locale", working, search, project_locale_options());
    return accept_project_locale(locale, working);
}

namespace {

using lib_model::project_presentation::SignDimensionUnit;
using lib_model::project_presentation::WalkingDistanceUnit;
using widgets::NumericInput;

// The combo offers the units in this order. A unit left out here would still be shown as the
// current one but could not be picked.
constexpr LengthUnit kLengthUnits[] = {LengthUnit::Millimeter, LengthUnit::Centimeter, LengthUnit::Meter,
                                       LengthUnit::Kilometer,  LengthUnit::Inch,       LengthUnit::Foot,
                                       LengthUnit::Yard,       LengthUnit::Mile};

// A combo over a two-valued unit.
template <class T>
void enum_combo(Context& ctx, const char* id, T& value, T first, lib_i18n::MessageId first_label, T second,
                lib_i18n::MessageId second_label) {
    // A value equal to neither option is shown as the second. The text is fixed before the list is
    // drawn, so a pick appears in the closed combo from the next frame.
    const std::string shown = i18n::text(ctx, value == first ? first_label : second_label);
    if (ImGui::BeginCombo(id, shown.c_str())) {
        if (ImGui::Selectable(i18n::text(ctx, first_label).c_str(), value == first)) value = first;
        if (ImGui::Selectable(i18n::text(ctx, second_label).c_str(), value == second)) value = second;
        ImGui::EndCombo();
    }
}

// A text kept between frames in the GUI memory under `id`.
std::string& remembered_text(Context& ctx, Id id) { return ctx.memory().get_or_default<std::string>(id); }

}  // namespace

std::string output_language_text(Context& ctx, std::string_view tag) {
    if (tag == "en-GB") return i18n::text(ctx, "language-en-gb");
    return std::string(tag);
}

bool ui_length_units_combo(Context& ctx, LengthUnit& unit) {
    const LengthUnit before = unit;
    const std::string shown = i18n::text(ctx, lib_model::units::display_name(unit));
    if (ImGui::BeginCombo("##length_unit_combo", shown.c_str())) {
        for (const LengthUnit option : kLengthUnits) {
            if (ImGui::Selectable(i18n::text(ctx, lib_model::units::display_name(option)).c_str(), option == unit)) {
                unit = option;
            }
        }
        ImGui::EndCombo();
    }
    return unit != before;
}

bool ProjectPresentationEditor::ui(Context& ctx) const {
    const ProjectPresentation presentation_before = presentation;
    const std::optional<std::string> ordering_before =
        message_ordering_locale ? std::optional<std::string>(*message_ordering_locale) : std::nullopt;
    // Without a lent unit this is a filler that the comparison at the end does not reach, because
    // it tests the pointer first.
    const LengthUnit unit_before = geometry_unit != nullptr ? *geometry_unit : LengthUnit{};
    const Id grid_id{ImGui::GetID("project_presentation_editor")};
    // Read once for the whole grid: after a click on the cancel button the unit rows stay locked
    // for the rest of this frame and can open in the next.
    const bool pending = NumericInput::has_pending_edits(ctx);

    // Half the spacing goes above and half below each cell, so 8 gives 4 + 4 between the contents
    // of two rows.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, row_spacing / 2.0f));
    if (ImGui::BeginTable("project_presentation_editor", 2, ImGuiTableFlags_SizingFixedFit)) {
        if (pending) {
            form_row(ctx, "project-finish-numeric-edit");
            if (ImGui::Button(i18n::text(ctx, "preferences-cancel-numeric-edits").c_str())) {
                NumericInput::cancel_pending_edits(ctx);
            }
        }
        if (geometry_unit != nullptr) {
            form_row(ctx, "project-measurement-preset");
            ImGui::BeginDisabled(pending);
            std::optional<project_editor::MeasurementPreset> choice;
            // The preset is not stored but worked out from the units each time, so a unit changed
            // by hand below can move the selection in the next frame.
            project_editor::controls(ctx, lib_model::project_presentation::from_units(*geometry_unit, presentation),
                                     choice);
            ImGui::EndDisabled();
            if (choice) lib_model::project_presentation::apply(*choice, *geometry_unit, presentation);
            form_row(ctx, "project-geometry-unit");
            ImGui::BeginDisabled(pending);
            (void)ui_length_units_combo(ctx, *geometry_unit);
            ImGui::EndDisabled();
        }
        form_row(ctx, "project-walking-unit");
        ImGui::BeginDisabled(pending);
        enum_combo(ctx, "##walking_distance_unit", presentation.walking_distance_unit,
                   WalkingDistanceUnit::Metres, "unit-metre",
                   WalkingDistanceUnit::Feet, "unit-foot");
        ImGui::EndDisabled();
        form_row(ctx, "project-sign-unit");
        ImGui::BeginDisabled(pending);
        enum_combo(ctx, "##sign_dimension_unit", presentation.sign_dimension_unit,
                   SignDimensionUnit::Millimetres, "unit-millimetre",
                   SignDimensionUnit::Inches, "unit-inch");
        ImGui::EndDisabled();

        form_row(ctx, "project-output-language");
        const std::string language_shown = output_language_text(ctx, presentation.output_language);
        // A stored tag that the catalogues do not list is still shown here and stays until another
        // is picked.
        if (ImGui::BeginCombo("##output_language", language_shown.c_str())) {
            for (const std::string& tag : catalogues.languages()) {
                if (ImGui::Selectable(output_language_text(ctx, tag).c_str(), tag == presentation.output_language)) {
                    presentation.output_language = tag;
                }
            }
            ImGui::EndCombo();
        }
        if (message_ordering_locale != nullptr) {
            form_row(ctx, "project-message-ordering-locale");
            std::string& search = remembered_text(ctx, grid_id.with("message_ordering_query"));
            (void)project_editor::show_project_locale_control(ctx, *message_ordering_locale, search);
        }
        form_row(ctx, "project-output-formatting");
        std::string& search = remembered_text(ctx, grid_id.with("output_formatting_query"));
        widgets::locale_combo(ctx, "output_formatting_locale", presentation.output_formatting_locale,
                              search, i18n::formatting_locale_options());
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();

    // With no locale lent, both this and the earlier copy are empty and compare equal, so the
    // missing row cannot report a change.
    const std::optional<std::string> ordering_after =
        message_ordering_locale ? std::optional<std::string>(*message_ordering_locale) : std::nullopt;
    const bool unit_changed = geometry_unit != nullptr && *geometry_unit != unit_before;
    return presentation != presentation_before || ordering_after != ordering_before || unit_changed;
}

}  // namespace lib_gui::editors::project_editor
