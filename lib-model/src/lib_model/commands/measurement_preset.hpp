#pragma once
// Measurement presets: the two usual combinations of the project's geometry unit
// and its two presentation units.
//
//     Metric    Meter  metres  millimetres
//     Imperial  Foot   feet    inches
//     Custom    any other combination
//
// Never stored. The project editor shows which preset the current units match
// (`from_units`) and, when the user picks Metric or Imperial, sends the one undoable
// command that sets all three units (`command`). The model's read view is passed as
// the two values these functions read: its `length_unit` and its `presentation`
// (the caller holds the model read lock while reading them).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "lib_i18n/message_id.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/presentation/project_presentation.hpp"
#include "lib_model/units.hpp"

namespace lib_model::project_presentation {

enum class MeasurementPreset : std::uint8_t {
    Metric,
    Imperial,
    Custom,
};

inline constexpr std::array<MeasurementPreset, 3> kMeasurementPresets{
    MeasurementPreset::Metric, MeasurementPreset::Imperial, MeasurementPreset::Custom};

// The variant name ("Metric", "Imperial", "Custom").
std::string_view name(MeasurementPreset preset);
// "measurement-preset-metric", "measurement-preset-imperial", "measurement-preset-custom".
lib_i18n::MessageId display_name(MeasurementPreset preset);

// The preset the three units match, `Custom` when neither.
MeasurementPreset from_units(units::LengthUnit length_unit, const ProjectPresentation& presentation);

// Sets the three units of a preset directly on the values being edited (Metric:
// Meter, metres, millimetres; Imperial: Foot, feet, inches); `Custom` changes nothing.
void apply(MeasurementPreset preset, units::LengthUnit& length_unit, ProjectPresentation& presentation);

// The composite command applying Metric or Imperial to a model whose unit and
// presentation are given: the items SetLengthUnit(length_unit, Meter or Foot) then
// SetProjectPresentation(the preset's units with the model's output language and
// formatting locale), described as "history-set-metric-measurements" or
// "history-set-imperial-measurements". Both items are listed even when one changes
// nothing. `Custom` has no command: empty.
std::optional<commands::MultiCmd> command(MeasurementPreset preset, units::LengthUnit length_unit,
                                          const ProjectPresentation& presentation);

}  // namespace lib_model::project_presentation
