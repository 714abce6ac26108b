// The sign enumeration controls: what each combo pick does to the record, and how the
// grid tolerance is shown per geometry unit.
#include "lib_gui/views/sign_enumeration.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_i18n/numeric.hpp"

namespace sign_enumeration_controls_test {

namespace {

namespace se = lib_gui::views;
using lib_model::units::LengthUnit;
using se::EnumerationAxis;
using se::SignEnumerationSettings;
using se::SortDirection;

// Fields other than these three keep their defaults, so the whole-record comparisons below also
// catch a pick that touches something else.
SignEnumerationSettings settings(EnumerationAxis primary, SortDirection x, SortDirection y) {
    SignEnumerationSettings s;
    s.primary_axis = primary;
    s.x_direction = x;
    s.y_direction = y;
    return s;
}

TEST(SignEnumerationControls, APrimaryPickSetsThatAxisAndKeepsTheOtherDirection) {
    struct Case {
        SignEnumerationSettings before;
        EnumerationAxis axis;
        SortDirection direction;
        SignEnumerationSettings after;
    };
    const auto X = EnumerationAxis::X;
    const auto Y = EnumerationAxis::Y;
    const auto A = SortDirection::Asc;
    const auto D = SortDirection::Desc;
    // In the last row Y is first and X descends; picking X ascending makes X first and sets its
    // direction, while Y stays ascending.
    const Case cases[] = {
        {settings(X, A, D), Y, D, settings(Y, A, D)},  // "Top to Bottom": Y first, X stays ascending
        {settings(X, A, D), X, D, settings(X, D, D)},  // the other direction of the same axis
        {settings(Y, D, A), X, A, settings(X, A, A)},
    };
    for (const Case& c : cases) {
        SignEnumerationSettings s = c.before;
        se::choose_primary(s, c.axis, c.direction);
        EXPECT_EQ(s, c.after);
    }
    // The secondary axis is whichever one is not primary: with Y first it is X, so the descending
    // pick changes the X direction and leaves both the primary axis and the Y direction.
    SignEnumerationSettings s = settings(Y, A, D);
    EXPECT_EQ(se::secondary_axis(s), X);
    se::choose_secondary(s, D);
    EXPECT_EQ(s, settings(Y, D, D));
}

TEST(SignEnumerationControls, TheToleranceIsShownInTheGeometryUnitWithItsDecimals) {
    lib_gui::testing::Headless gui;
    struct Case {
        LengthUnit unit;
        float metres;
        std::string shown;
    };
    const Case cases[] = {
        {LengthUnit::Foot, 0.3048f, "1.00'"},       {LengthUnit::Meter, 1.5f, "1.50 m"},
        {LengthUnit::Millimeter, 0.25f, "250 mm"}, {LengthUnit::Centimeter, 0.5f, "50.0 cm"},
        {LengthUnit::Kilometer, 1.0f, "0.001 km"},  {LengthUnit::Inch, 0.0254f, "1.00\""},
        {LengthUnit::Yard, 0.9144f, "1.00 yd"},    {LengthUnit::Mile, 1609.34f, "1.000 mi"},
    };
    for (const Case& c : cases) {
        const se::ToleranceFormat f = se::tolerance_format(c.unit);
        // The formatter divides by the metres per unit and rounds to the unit's decimals: 0.25 m
        // at 0.001 m per millimetre gives 250 with none. The suffix is added afterwards and brings
        // its own space where one is wanted, as in " mm" against the bare foot mark.
        auto format = lib_i18n::numeric::NumericFormat::with_formatter(
            lib_gui::i18n::context(gui.ctx()).formatter(), f.metres_per_unit, f.decimals);
        ASSERT_TRUE(format.has_value());
        auto text = format->display(c.metres);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text + std::string(f.suffix), c.shown) << lib_model::units::name(c.unit);
    }
}

TEST(SignEnumerationControls, DrawingLeavesTheRecordAsItIs) {
    lib_gui::testing::Headless gui;
    SignEnumerationSettings s = settings(EnumerationAxis::Y, SortDirection::Desc, SortDirection::Asc);
    // 2 m is about 6.5617 ft and would show as 6.56, which is about 1.9995 m when converted back.
    // A control that stored its displayed number again while drawing would therefore fail the
    // comparison.
    s.nearby_m = 2.0f;
    const SignEnumerationSettings before = s;
    for (int i = 0; i < 3; ++i) {
        gui.window_frame([&] { se::controls(gui.ctx(), s, LengthUnit::Foot); });
    }
    EXPECT_EQ(s, before);
}

}  // namespace

}  // namespace sign_enumeration_controls_test
