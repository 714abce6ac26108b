// Walking distances as the planner shows them: held in the geometry unit, shown in the
// project's walking-distance unit with the reader's number format and the unit's symbol.
#include "lib_gui/views/walking_distance.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lib_gui/editors/sign_messages/message_rows.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/context.hpp"
#include "lib_model/model/model.hpp"

namespace walking_distance_test {

namespace {

using lib_gui::views::DistanceSymbolSpacing;
using lib_gui::views::WalkingDistanceFormat;
using lib_gui::views::WalkingDistanceUnit;
using lib_model::units::LengthUnit;

// English texts with the numbers of `locale`.
lib_i18n::UiContext ui_context(const char* locale) {
    return *lib_i18n::Catalogues::bundled().ui_with_locale("en-GB", locale);
}

}  // namespace

TEST(WalkingDistance, ShownInTheProjectsUnitWithTheReadersNumbers) {
    const auto english = ui_context("en-GB");
    const auto german = ui_context("de-DE");
    struct Case {
        float distance;
        LengthUnit geometry;
        WalkingDistanceUnit walking;
        const lib_i18n::UiContext* ui;  // none: plain decimals
        std::uint8_t decimals;
        DistanceSymbolSpacing spacing;
        std::string text;
    };
    const Case cases[] = {
        {12.5f, LengthUnit::Meter, WalkingDistanceUnit::Metres, &english, 1, DistanceSymbolSpacing::Joined, "12.5m"},
        {12.5f, LengthUnit::Meter, WalkingDistanceUnit::Feet, &english, 1, DistanceSymbolSpacing::Joined, "41.0ft"},
        {42.4f, LengthUnit::Meter, WalkingDistanceUnit::Feet, &english, 1, DistanceSymbolSpacing::Joined, "139.1ft"},
        {20.0f, LengthUnit::Meter, WalkingDistanceUnit::Feet, &english, 1, DistanceSymbolSpacing::Joined, "65.6ft"},
        {12500.0f, LengthUnit::Millimeter, WalkingDistanceUnit::Metres, &english, 1, DistanceSymbolSpacing::Joined,
         "12.5m"},
        {41.0f, LengthUnit::Foot, WalkingDistanceUnit::Feet, &english, 1, DistanceSymbolSpacing::Joined, "41.0ft"},
        {41.0f, LengthUnit::Foot, WalkingDistanceUnit::Metres, &english, 1, DistanceSymbolSpacing::Joined, "12.5m"},
        {12.5f, LengthUnit::Meter, WalkingDistanceUnit::Metres, &german, 1, DistanceSymbolSpacing::Joined, "12,5m"},
        {12.5f, LengthUnit::Meter, WalkingDistanceUnit::Feet, nullptr, 1, DistanceSymbolSpacing::Joined, "41.0ft"},
        {12.6f, LengthUnit::Meter, WalkingDistanceUnit::Metres, &english, 0, DistanceSymbolSpacing::WithBlank, "13 m"},
        {12.5f, LengthUnit::Meter, WalkingDistanceUnit::Feet, &english, 0, DistanceSymbolSpacing::WithBlank, "41 ft"},
    };
    for (const Case& c : cases) {
        const WalkingDistanceFormat format{c.walking, c.geometry, c.ui != nullptr ? c.ui->formatter() : nullptr,
                                           c.decimals, c.spacing};
        EXPECT_EQ(lib_gui::views::walking_distance_text(c.distance, format), c.text) << c.text;
    }
}

TEST(WalkingDistance, TheFormatTakesTheProjectsUnits) {
    lib_model::model::Model model;
    model.length_unit = LengthUnit::Millimeter;
    model.presentation.walking_distance_unit = WalkingDistanceUnit::Feet;
    const auto format = lib_gui::views::walking_distance_format(model, nullptr, 1, DistanceSymbolSpacing::Joined);
    EXPECT_EQ(format.unit, WalkingDistanceUnit::Feet);
    EXPECT_EQ(format.geometry_unit, LengthUnit::Millimeter);
    EXPECT_EQ(lib_gui::views::walking_distance_text(12500.0f, format), "41.0ft");
}

// The sign inspector's rows as the table shows them: distances in the walking unit,
// weights in the reader's numbers, "Unknown" without a distance.
TEST(WalkingDistance, TheInspectorsDistanceColumnInAFeetProject) {
    const auto english = ui_context("en-GB");
    const WalkingDistanceFormat feet{WalkingDistanceUnit::Feet, LengthUnit::Meter, english.formatter(), 1,
                                     DistanceSymbolSpacing::Joined};
    struct Case {
        std::optional<float> distance;
        std::string shown;
    };
    for (const Case& c : {Case{12.5f, "41.0ft"}, Case{42.4f, "139.1ft"}, Case{20.0f, "65.6ft"},
                          Case{std::nullopt, "Unknown"}}) {
        lib_gui::editors::sign_messages::DataRow row;
        row.distance = c.distance;
        row.distance_text = lib_gui::editors::sign_messages::stored_distance_text(c.distance, LengthUnit::Meter);
        row.weight = 1234.56f;
        const auto shown = lib_gui::editors::sign_messages::inspector_display_row(row, feet, english);
        EXPECT_EQ(shown.distance_text, c.shown);
        EXPECT_EQ(shown.weight_text, "1234.6");
    }
}

}  // namespace walking_distance_test
