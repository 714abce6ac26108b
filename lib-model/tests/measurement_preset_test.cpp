/*
 * Checks the link between a measurement preset and the three settings it stands for: the project
 * length unit, the walking distance unit and the sign dimension unit. One direction reads the
 * preset off the settings with from_units. The other sets them from a preset, either as a two-item
 * command built by command or directly in the caller's variables through apply. Output language
 * and formatting locale travel in the same presentation record, so the tests give them values and
 * expect them back unchanged. The last test ties presets and command messages to the English
 * catalogue.
 */
#include "lib_model/commands/measurement_preset.hpp"

#include <gtest/gtest.h>

#include "lib_i18n/catalogues.hpp"

namespace measurement_preset_test {

using namespace lib_model::project_presentation;
using lib_model::commands::CommandDescription;
using lib_model::commands::CompositeItem;
using lib_model::commands::MultiCmd;
using lib_model::commands::model::ModelCmd;
using lib_model::units::kLengthUnits;
using lib_model::units::LengthUnit;

// The expectation starts at Custom and is replaced only when all three settings agree. Meter with
// Feet and Millimetres therefore stays Custom, as does every length unit other than Meter and
// Foot.
TEST(MeasurementPreset, FromUnitsForEveryCombination) {
    for (LengthUnit unit : kLengthUnits) {
        for (WalkingDistanceUnit walking : {WalkingDistanceUnit::Metres, WalkingDistanceUnit::Feet}) {
            for (SignDimensionUnit sign : {SignDimensionUnit::Millimetres, SignDimensionUnit::Inches}) {
                // Language and locale are set but play no part in the expectation, so a preset
                // that depended on them would fail here.
                const ProjectPresentation p{walking, sign, "de-DE", "fr-CH"};
                MeasurementPreset expected = MeasurementPreset::Custom;
                if (unit == LengthUnit::Meter && walking == WalkingDistanceUnit::Metres &&
                    sign == SignDimensionUnit::Millimetres) {
                    expected = MeasurementPreset::Metric;
                }
                if (unit == LengthUnit::Foot && walking == WalkingDistanceUnit::Feet &&
                    sign == SignDimensionUnit::Inches) {
                    expected = MeasurementPreset::Imperial;
                }
                EXPECT_EQ(from_units(unit, p), expected)
                    << lib_model::units::name(unit) << " " << name(walking) << " " << name(sign);
            }
        }
    }
    EXPECT_EQ(from_units(LengthUnit::Meter, {WalkingDistanceUnit::Metres, SignDimensionUnit::Inches}),
              MeasurementPreset::Custom);
    // A metric length unit is not enough: Centimeter is not Meter, so the result is Custom
    // whatever the default presentation holds.
    EXPECT_EQ(from_units(LengthUnit::Centimeter, ProjectPresentation{}), MeasurementPreset::Custom);
}

TEST(MeasurementPreset, ImperialCommandFromAMetricProject) {
    // The language and the locale differ, so swapping or resetting them while building the command
    // would show in the comparison.
    const ProjectPresentation current{WalkingDistanceUnit::Metres, SignDimensionUnit::Millimetres, "de-DE", "de-CH"};
    const auto command_value = command(MeasurementPreset::Imperial, LengthUnit::Meter, current);
    ASSERT_TRUE(command_value.has_value());

    // The length item carries the old unit and then the new one, while the presentation item
    // carries only the complete new record. The order of the items counts in the comparison.
    const MultiCmd expected{
        {
            CompositeItem{ModelCmd{ModelCmd::SetLengthUnit{LengthUnit::Meter, LengthUnit::Foot}}},
            CompositeItem{ModelCmd{ModelCmd::SetProjectPresentation{
                {WalkingDistanceUnit::Feet, SignDimensionUnit::Inches, "de-DE", "de-CH"}}}},
        },
        CommandDescription::plain("history-set-imperial-measurements"),
    };
    EXPECT_EQ(*command_value, expected);
    ASSERT_TRUE(command_value->description.has_value());
    EXPECT_EQ(command_value->description->message->view(), "history-set-imperial-measurements");
    EXPECT_TRUE(command_value->description->action.empty());
    EXPECT_TRUE(command_value->description->object.empty());
    EXPECT_TRUE(command_value->description->arguments.empty());
}

// The command is not reduced when the project already matches: it still holds Meter to Meter and
// an identical presentation. Having a command therefore does not mean that something will change.
TEST(MeasurementPreset, MetricCommandKeepsBothItemsEvenWhenNothingChanges) {
    const ProjectPresentation current{WalkingDistanceUnit::Metres, SignDimensionUnit::Millimetres, "ja", "ja-JP"};
    const auto command_value = command(MeasurementPreset::Metric, LengthUnit::Meter, current);
    ASSERT_TRUE(command_value.has_value());
    // Stops the test here on a wrong count, because the next lines index both items.
    ASSERT_EQ(command_value->commands.size(), 2u);
    EXPECT_EQ(command_value->commands[0],
              (CompositeItem{ModelCmd{ModelCmd::SetLengthUnit{LengthUnit::Meter, LengthUnit::Meter}}}));
    EXPECT_EQ(command_value->commands[1], (CompositeItem{ModelCmd{ModelCmd::SetProjectPresentation{current}}}));
    EXPECT_EQ(command_value->description, CommandDescription::plain("history-set-metric-measurements"));

    // Mile belongs to neither preset, yet it must appear as the old unit in the command.
    const auto from_imperial = command(MeasurementPreset::Metric, LengthUnit::Mile,
                                       {WalkingDistanceUnit::Feet, SignDimensionUnit::Inches, "en-US", "en-US"});
    ASSERT_TRUE(from_imperial.has_value());
    EXPECT_EQ(fmt::format("{}", *from_imperial),
              R"(MultiCmd { commands: [Model(SetLengthUnit(Mile, Meter)), )"
              R"(Model(SetProjectPresentation(ProjectPresentation { walking_distance_unit: Metres, )"
              R"(sign_dimension_unit: Millimetres, output_language: "en-US", output_formatting_locale: "en-US" }))], )"
              R"(description: Some(CommandDescription { action: "", object: "", )"
              R"(message: Some("history-set-metric-measurements"), arguments: [] }) })");
}

// Custom names no particular units, so there is nothing to set, and callers must test the optional
// before using it.
TEST(MeasurementPreset, CustomHasNoCommand) {
    EXPECT_FALSE(command(MeasurementPreset::Custom, LengthUnit::Meter, ProjectPresentation{}).has_value());
}

TEST(MeasurementPreset, ApplyWithoutCommand) {
    // The preset to apply, followed by the three settings expected afterwards.
    struct Case {
        MeasurementPreset preset;
        LengthUnit unit;
        WalkingDistanceUnit walking;
        SignDimensionUnit sign;
    };
    const Case cases[] = {
        {MeasurementPreset::Metric, LengthUnit::Meter, WalkingDistanceUnit::Metres, SignDimensionUnit::Millimetres},
        {MeasurementPreset::Imperial, LengthUnit::Foot, WalkingDistanceUnit::Feet, SignDimensionUnit::Inches},
        // Custom changes nothing.
        {MeasurementPreset::Custom, LengthUnit::Yard, WalkingDistanceUnit::Feet, SignDimensionUnit::Millimetres},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case because apply changes both variables in place. The starting mix of
        // Yard, Feet and Millimetres is itself Custom, so the Custom row expects exactly these
        // values back.
        LengthUnit unit = LengthUnit::Yard;
        ProjectPresentation p{WalkingDistanceUnit::Feet, SignDimensionUnit::Millimetres, "nl", "nl-BE"};
        apply(c.preset, unit, p);
        EXPECT_EQ(unit, c.unit) << name(c.preset);
        EXPECT_EQ(p, (ProjectPresentation{c.walking, c.sign, "nl", "nl-BE"})) << name(c.preset);
        // Reading the preset back must give the one applied, which ties apply to from_units.
        EXPECT_EQ(from_units(unit, p), c.preset) << name(c.preset);
    }
}

TEST(MeasurementPreset, MessagesExistInTheEnglishCatalogue) {
    const auto english = lib_i18n::Catalogues::bundled().ui("en-GB").english();
    // Paired by index with kMeasurementPresets, whose size bounds the loop, so a change to that
    // list needs the same change here.
    const char* expected[] = {"Metric", "Imperial", "Custom"};
    for (std::size_t i = 0; i < kMeasurementPresets.size(); ++i) {
        EXPECT_EQ(english->text(display_name(kMeasurementPresets[i])).value_or("missing"), expected[i]);
    }
    // Custom is left out because it yields no command, and the loop dereferences the result
    // without a check.
    for (MeasurementPreset preset : {MeasurementPreset::Metric, MeasurementPreset::Imperial}) {
        const auto c = command(preset, LengthUnit::Inch, ProjectPresentation{});
        EXPECT_TRUE(english->text(*c->description->message).has_value()) << name(preset);
    }
}

}  // namespace measurement_preset_test
