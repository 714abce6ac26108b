/*
 * Translates between a preset and the three units it stands for. The two unit combinations are
 * kept once as constants, and recognising a preset, applying it to values being edited and
 * building the undoable command all read them, so the three cannot drift apart. Custom has no
 * combination of its own: it is what remains when neither constant matches, and it makes the other
 * two operations do nothing.
 */
#include "lib_model/commands/measurement_preset.hpp"

#include <utility>

namespace lib_model::project_presentation {

using commands::CommandDescription;
using commands::CompositeItem;
using commands::MultiCmd;
using commands::model::ModelCmd;
using units::LengthUnit;

namespace {

struct PresetUnits {
    LengthUnit length_unit;
    WalkingDistanceUnit walking_distance_unit;
    SignDimensionUnit sign_dimension_unit;
};

constexpr PresetUnits kMetric{LengthUnit::Meter, WalkingDistanceUnit::Metres, SignDimensionUnit::Millimetres};
constexpr PresetUnits kImperial{LengthUnit::Foot, WalkingDistanceUnit::Feet, SignDimensionUnit::Inches};

// All three units must agree. Meter with feet and inches, for example, fails both constants and is
// reported as Custom.
bool matches(const PresetUnits& preset, LengthUnit length_unit, const ProjectPresentation& presentation) {
    return length_unit == preset.length_unit && presentation.walking_distance_unit == preset.walking_distance_unit &&
           presentation.sign_dimension_unit == preset.sign_dimension_unit;
}

// Null stands for "no units to set", which `apply` and `command` test before anything else. The
// pointers refer to constants, so they stay valid for the whole run.
const PresetUnits* units_of(MeasurementPreset preset) {
    switch (preset) {
        case MeasurementPreset::Metric: return &kMetric;
        case MeasurementPreset::Imperial: return &kImperial;
        // Custom is listed and there is no default label, so a compiler can warn when an
        // enumerator is added but not handled.
        case MeasurementPreset::Custom: break;
    }
    return nullptr;
}

}  // namespace

std::string_view name(MeasurementPreset preset) {
    switch (preset) {
        case MeasurementPreset::Metric: return "Metric";
        case MeasurementPreset::Imperial: return "Imperial";
        case MeasurementPreset::Custom: break;
    }
    return "Custom";
}

lib_i18n::MessageId display_name(MeasurementPreset preset) {
    switch (preset) {
        case MeasurementPreset::Metric: return "measurement-preset-metric";
        case MeasurementPreset::Imperial: return "measurement-preset-imperial";
        case MeasurementPreset::Custom: break;
    }
    return "measurement-preset-custom";
}

MeasurementPreset from_units(LengthUnit length_unit, const ProjectPresentation& presentation) {
    // The order of the two tests does not matter, since the constants differ in each unit.
    if (matches(kMetric, length_unit, presentation)) return MeasurementPreset::Metric;
    if (matches(kImperial, length_unit, presentation)) return MeasurementPreset::Imperial;
    return MeasurementPreset::Custom;
}

void apply(MeasurementPreset preset, LengthUnit& length_unit, ProjectPresentation& presentation) {
    const PresetUnits* target = units_of(preset);
    if (target == nullptr) return;
    length_unit = target->length_unit;
    presentation.walking_distance_unit = target->walking_distance_unit;
    presentation.sign_dimension_unit = target->sign_dimension_unit;
}

std::optional<MultiCmd> command(MeasurementPreset preset, LengthUnit length_unit,
                                const ProjectPresentation& presentation) {
    const PresetUnits* target = units_of(preset);
    if (target == nullptr) return std::nullopt;
    // The presentation is set as one value, so the language and the locale are copied from the
    // current one; left out, they would fall back to their defaults.
    const ProjectPresentation next{
        .walking_distance_unit = target->walking_distance_unit,
        .sign_dimension_unit = target->sign_dimension_unit,
        .output_language = presentation.output_language,
        .output_formatting_locale = presentation.output_formatting_locale,
    };
    MultiCmd multi;
    multi.commands.push_back(CompositeItem{ModelCmd{ModelCmd::SetLengthUnit{length_unit, target->length_unit}}});
    multi.commands.push_back(CompositeItem{ModelCmd{ModelCmd::SetProjectPresentation{next}}});
    // Custom has already returned above, so anything other than Metric is Imperial here.
    multi.description = CommandDescription::plain(preset == MeasurementPreset::Metric
                                                       ? lib_i18n::MessageId("history-set-metric-measurements")
                                                       : lib_i18n::MessageId("history-set-imperial-measurements"));
    return multi;
}

}  // namespace lib_model::project_presentation
