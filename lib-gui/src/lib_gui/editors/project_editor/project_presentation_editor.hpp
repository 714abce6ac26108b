#pragma once
// The project's units and output conventions as one grid: the measurement preset and the
// geometry unit (when the caller lends the geometry unit), the walking-distance and
// sign-dimension units, the output language, the message ordering locale (when lent)
// and the output formatting locale. The widget edits values the caller lends it for one
// frame and reports through its result that any of them changed; the caller decides
// what a change does (send commands, or keep it with the rest of a form).
//
// Unit choices are locked while a numeric field anywhere holds a half-typed number (it
// would be read in the old unit); the grid then offers to cancel those edits.
//
// Also here: the geometry-unit combo, the measurement-preset buttons and the project
// locale picker (the registry's collation locales, searchable).

#include <optional>
#include <string>

#include "lib_i18n/catalogues.hpp"
#include "lib_model/commands/measurement_preset.hpp"
#include "lib_model/presentation/project_presentation.hpp"
#include "lib_model/units.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::project_editor {

using lib_model::project_presentation::MeasurementPreset;

// "Metric" and "Imperial" as two selectable buttons (the one `current` matches shown
// selected, "Custom" after them when neither); a click on the other button sets `choice`.
void controls(Context& ctx, MeasurementPreset current, std::optional<MeasurementPreset>& choice);

using lib_model::project_presentation::ProjectPresentation;
using lib_model::units::LengthUnit;

struct ProjectPresentationEditor {
    ProjectPresentation& presentation;
    const lib_i18n::Catalogues& catalogues;
    std::string* message_ordering_locale = nullptr;  // none: the row is not shown
    LengthUnit* geometry_unit = nullptr;             // none: no preset and geometry rows
    float row_spacing = 8.0f;

    // Draws the grid; true when any lent value differs from what it was on entry.
    bool ui(Context& ctx) const;
};

// The geometry unit's combo ("length_unit_combo"): the eight units in order. True when
// the unit was changed.
bool ui_length_units_combo(Context& ctx, LengthUnit& unit);

// The text shown for an output language: "English (UK)" for "en-GB", else the tag.
std::string output_language_text(Context& ctx, std::string_view tag);

// The project locale picker: the registry's collation locales by English name,
// searchable; `locale` is a registry tag, replaced when the planner picks another. A pick
// the registry does not know leaves `locale` as it was (logged). True on a change.
bool show_project_locale_control(Context& ctx, std::string& locale, std::string& search);

// Applies a picked tag to `locale`: false, `locale` unchanged and a warning logged, when
// the registry lacks it.
bool accept_project_locale(std::string& locale, std::string_view picked);

}  // namespace lib_gui::editors::project_editor
