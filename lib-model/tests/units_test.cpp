/*
 * Pins down the length units: factors, conversion, level sizes, texts and the JSON form. Floats
 * are compared exactly and without a tolerance, so the order of the arithmetic is part of what is
 * tested, and an algebraically equal rewrite can fail. Several tests pair a plain array with
 * kLengthUnits by index: those arrays follow its order, and a unit added there needs an entry at
 * the same position in each. The variant name serves for storage and for fmt, while the texts a
 * user reads come from the symbol, the suffix or the message catalogue.
 */
#include "lib_model/units.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "lib_i18n/catalogues.hpp"
#include "lib_utils/json.hpp"

namespace units_test {

namespace json = lib_utils::json;
using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using namespace lib_model::units;

// The value is multiplied by the source factor, then divided by the target factor, in float. The
// float nearest to 0.001 is slightly above it, so 30 m comes out as 29999.998 mm, while the
// quotient for 20 m still rounds to exactly 20000.
TEST(LengthUnit, ConversionsMultiplyFirstThenDivide) {
    struct Case {
        float value;
        LengthUnit from;
        LengthUnit to;
        float expected;
    };
    const Case cases[] = {
        {1.0f, LengthUnit::Mile, LengthUnit::Meter, 1609.3399658203125f},
        {1.0f, LengthUnit::Foot, LengthUnit::Inch, 12.0f},
        {3.0f, LengthUnit::Foot, LengthUnit::Yard, 1.0f},
        {30.0f, LengthUnit::Meter, LengthUnit::Millimeter, 29999.998f},
        {20.0f, LengthUnit::Meter, LengthUnit::Millimeter, 20000.0f},
        {1.0f, LengthUnit::Kilometer, LengthUnit::Meter, 1000.0f},
        {2.5f, LengthUnit::Meter, LengthUnit::Meter, 2.5f},
        // Multiplying by the ratio of the factors would give 0.99999994 here.
        {0.1f, LengthUnit::Centimeter, LengthUnit::Millimeter, 1.0f},
        // Not the identity within one unit whose factor is not 1: the rule always applies.
        {15.7f, LengthUnit::Millimeter, LengthUnit::Millimeter, 15.700001f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(c.value, c.from, c.to), c.expected)
            << c.value << " " << name(c.from) << " -> " << name(c.to);
    }
    // The factor is the rounded 1609.34, which the first case above rests on; the exact
    // international mile, 1609.344, would change that result.
    EXPECT_EQ(meters_per_unit(LengthUnit::Mile), 1609.34f);
    EXPECT_NE(meters_per_unit(LengthUnit::Mile), 1609.344f);
    // The vector form converts each component by itself: 30 picks up the rounding, -20 does not.
    EXPECT_EQ(convert(Vec2{30.0f, -20.0f}, LengthUnit::Meter, LengthUnit::Millimeter), (Vec2{29999.998f, -20000.0f}));
}

// NaN is unequal even to itself, so it needs isnan, where infinity can be compared directly.
TEST(LengthUnit, NonFiniteValuesPassThrough) {
    EXPECT_TRUE(std::isnan(convert(NAN, LengthUnit::Meter, LengthUnit::Foot)));
    EXPECT_EQ(convert(INFINITY, LengthUnit::Meter, LengthUnit::Foot), INFINITY);
}

// Feet to yards turns the corners (3, 6) and (-3, 0) into (1, 2) and (-1, 0), and the smaller
// value on each axis becomes the minimum. In the NaN case x has only 2 to choose from and y only
// 1, so the rectangle shrinks to the point (2, 1). A plain std::min would not do here, as its
// result with a NaN depends on the argument order.
TEST(LengthUnit, RectFromTo) {
    EXPECT_EQ(rect_from_to(Rect{{0.0f, 0.0f}, {30.0f, 20.0f}}, LengthUnit::Meter, LengthUnit::Millimeter),
              (Rect{{0.0f, 0.0f}, {29999.998f, 20000.0f}}));
    // Corners given the wrong way round come back normalised.
    EXPECT_EQ(rect_from_to(Rect{{3.0f, 6.0f}, {-3.0f, 0.0f}}, LengthUnit::Foot, LengthUnit::Yard),
              (Rect{{-1.0f, 0.0f}, {1.0f, 2.0f}}));
    // A NaN component yields to the other corner's.
    EXPECT_EQ(rect_from_to(Rect{{NAN, 1.0f}, {2.0f, NAN}}, LengthUnit::Meter, LengthUnit::Meter),
              (Rect{{2.0f, 1.0f}, {2.0f, 1.0f}}));
}

// The proportion is 3 to 2 in each unit, but the physical size differs: 30000 by 20000 mm is 30 by
// 20 m, whereas kilometres start at 3 by 2.
TEST(LengthUnit, DefaultLevelSizes) {
    const Vec2 expected[] = {{30000.0f, 20000.0f}, {3000.0f, 2000.0f}, {30.0f, 20.0f}, {3.0f, 2.0f},
                             {36.0f, 24.0f},       {90.0f, 60.0f},     {30.0f, 20.0f}, {3.0f, 2.0f}};
    for (std::size_t i = 0; i < kLengthUnits.size(); ++i) {
        EXPECT_EQ(default_level_size(kLengthUnits[i]), expected[i]) << name(kLengthUnits[i]);
    }
}

// The text is the signed number padded on the left, one space, then the suffix. Suffixes made of
// letters bring a space of their own, hence two spaces before m but one before the inch and foot
// marks. Decimals and minimum width go by unit: none and five characters for millimetres, two and
// six for metres, three and seven for kilometres. Zero gets a plus, NaN no sign.
TEST(LengthUnit, FormatValue) {
    struct Case {
        LengthUnit unit;
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {LengthUnit::Meter, 3.5f, " +3.50  m"},
        {LengthUnit::Inch, 12.0f, "+12.00 \""},
        {LengthUnit::Millimeter, 1234.4f, "+1234  mm"},
        {LengthUnit::Kilometer, -0.25f, " -0.250  km"},
        {LengthUnit::Foot, 0.0f, " +0.00 '"},
        {LengthUnit::Centimeter, -12.26f, "-12.3  cm"},
        {LengthUnit::Yard, 7.0f, " +7.00  yd"},
        {LengthUnit::Mile, 1.5f, "+1.500  mi"},
        {LengthUnit::Millimeter, 5.0f, "   +5  mm"},
        // The width is a minimum: longer texts are not cut.
        {LengthUnit::Meter, 123456.5f, "+123456.50  m"},
        {LengthUnit::Meter, NAN, "   NaN  m"},
        {LengthUnit::Meter, -INFINITY, "  -inf  m"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_value(c.unit, c.value), c.expected) << name(c.unit);
}

TEST(LengthUnit, SuffixesSymbolsAndDisplayNames) {
    const char* symbols[] = {"mm", "cm", "m", "km", "\"", "'", "yd", "mi"};
    const char* english[] = {"Millimetre", "Centimetre", "Metre", "Kilometre", "Inch", "Foot", "Yard", "Mile"};
    const auto ui = lib_i18n::Catalogues::bundled().ui("en-GB");
    for (std::size_t i = 0; i < kLengthUnits.size(); ++i) {
        const LengthUnit unit = kLengthUnits[i];
        EXPECT_EQ(symbol(unit), symbols[i]);
        // The display name is looked up in the catalogue; one without an entry shows as "missing"
        // in the failure.
        EXPECT_EQ(ui.english()->text(display_name(unit)).value_or("missing"), english[i]);
    }
    EXPECT_EQ(suffix(LengthUnit::Inch), "\"");
    EXPECT_EQ(suffix(LengthUnit::Yard), " yd");
    EXPECT_EQ(fmt::format("{}", LengthUnit::Kilometer), "Kilometer");
}

TEST(LengthUnitStored, WritesAndReadsTheVariantName) {
    const char* names[] = {"Millimeter", "Centimeter", "Meter", "Kilometer", "Inch", "Foot", "Yard", "Mile"};
    for (std::size_t i = 0; i < kLengthUnits.size(); ++i) {
        const std::string text = fmt::format("\"{}\"", names[i]);
        EXPECT_EQ(*json::to_text(kLengthUnits[i]), text);
        EXPECT_EQ(*json::from_text<LengthUnit>(text), kLengthUnits[i]);
    }
    // Reading accepts more than writing produces: an object with the name as its key and null as
    // its value is a unit too, also next to plain strings in one list.
    EXPECT_EQ(*json::from_text<LengthUnit>(R"({"Foot":null})"), LengthUnit::Foot);
    EXPECT_EQ(*json::from_text<std::vector<LengthUnit>>(R"(["Yard", {"Mile": null}])"),
              (std::vector<LengthUnit>{LengthUnit::Yard, LengthUnit::Mile}));
}

// Names are matched with their case, and neither symbols nor display names are read. In an object
// the key is checked as a name and the value must be null, so {"Meter":1} fails on the 1.
TEST(LengthUnitStored, Errors) {
    const std::string expected_names =
        "expected one of `Millimeter`, `Centimeter`, `Meter`, `Kilometer`, `Inch`, `Foot`, `Yard`, `Mile`";
    struct Case {
        const char* text;
        std::string message;
    };
    const Case cases[] = {
        {R"("Metre")", "unknown variant `Metre`, " + expected_names},
        {R"("meter")", "unknown variant `meter`, " + expected_names},
        {R"("m")", "unknown variant `m`, " + expected_names},
        {R"({"Metre":null})", "unknown variant `Metre`, " + expected_names},
        {"2", "invalid type: integer `2`, expected a unit name"},
        {"null", "invalid type: null, expected a unit name"},
        {R"(["Meter"])", "invalid type: sequence, expected a unit name"},
        {R"({"Meter":1})", "invalid type: integer `1`, expected unit"},
    };
    for (const Case& c : cases) {
        auto r = json::from_text<LengthUnit>(c.text);
        // ASSERT ends the test here, because the next line reads an error that only a failed
        // result holds.
        ASSERT_FALSE(r.has_value()) << c.text;
        EXPECT_EQ(r.error().message, c.message) << c.text;
    }
    // The record that holds a unit fails with it.
    EXPECT_FALSE(json::from_text<std::vector<LengthUnit>>(R"(["Meter", "Parsec"])").has_value());
}

}  // namespace units_test
