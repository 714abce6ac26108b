/*
 * Checks how the style settings are read from and written to their two stored forms, JSON and the
 * parenthesised notation. The defaults are compared as exact text in both directions. Partial,
 * foreign, duplicate and badly typed input is then fed through the reader, either as an object
 * built on four stored colours or as a bare array. Rejections are compared by message alone, so
 * the wording of the reader's errors is part of what these tests hold fixed.
 */
#include "lib_settings/style.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.hpp"

namespace style_test {

using lib_geometry::Color32;
using lib_settings::style::StyleSettings;
using support::from_json;
using support::from_notation;
using support::outcome;

namespace {

// Compared character for character with the written text, so key order, the absence of spaces and
// number spelling all count: 1.0 keeps its decimal part, and the colours are plain four-number
// arrays.
constexpr std::string_view kDefaultJson =
    R"({"color_pp":[120,220,140,255],"color_dp":[200,90,90,255],"color_tp":[26,61,207,255],)"
    R"("color_nav":[179,0,190,255],"destination_group_color":[26,61,207,255],"destination_group_alpha":80,)"
    R"("destination_group_saturation_top":0.35,"destination_group_saturation_low":1.0,)"
    R"("destination_group_radius_top":1.4,"destination_group_radius_low":0.65})";
// The same values in the notation. Each colour has two pairs of parentheses, the outer for the
// colour record and the inner for its four numbers.
constexpr std::string_view kDefaultNotation =
    "(color_pp:((120,220,140,255)),color_dp:((200,90,90,255)),color_tp:((26,61,207,255)),"
    "color_nav:((179,0,190,255)),destination_group_color:((26,61,207,255)),destination_group_alpha:80,"
    "destination_group_saturation_top:0.35,destination_group_saturation_low:1.0,"
    "destination_group_radius_top:1.4,destination_group_radius_low:0.65)";

// The keys that have no default, without braces so that more keys can follow. Every colour differs
// from its default, so a default wrongly taken for a stored value would show.
constexpr std::string_view kFourColours =
    R"("color_pp":[1,2,3,4],"color_dp":[5,6,7,8],"color_tp":[9,10,11,12],"color_nav":[0,0,0,0])";

// The extra text must bring its own leading comma, as in `,"destination_group_alpha":0`; an empty
// one gives a record of the four colours alone.
std::string record(std::string_view extra) {
    return "{" + std::string(kFourColours) + std::string(extra) + "}";
}

}  // namespace

TEST(StyleSettings, DefaultsAreBitExactAndWrittenInBothForms) {
    const StyleSettings d;
    EXPECT_EQ(d.destination_group_color, d.color_tp);
    // Compared as bits, since the stored decimals have no exact float: 0.35 must become the
    // nearest float, 0x3EB33333, and a neighbouring value would fail here.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.destination_group_saturation_top), 0x3EB33333u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.destination_group_saturation_low), 0x3F800000u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.destination_group_radius_top), 0x3FB33333u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.destination_group_radius_low), 0x3F266666u);

    EXPECT_EQ(support::to_json(d), kDefaultJson);
    EXPECT_EQ(support::to_notation(d), kDefaultNotation);
    EXPECT_EQ(from_json<StyleSettings>(kDefaultJson).value(), d);
    EXPECT_EQ(from_notation<StyleSettings>(kDefaultNotation).value(), d);
    // Record and colour names are accepted when read.
    EXPECT_EQ(from_notation<StyleSettings>(
                  "StyleSettings(color_pp:Color32((120,220,140,255)),color_dp:((200,90,90,255)),"
                  "color_tp:((26,61,207,255)),color_nav:((179,0,190,255)))")
                  .value(),
              d);
}

TEST(StyleSettings, MissingDestinationGroupKeysTakeTheirDefaults) {
    auto read = from_json<StyleSettings>(record(""));
    ASSERT_TRUE(read.has_value()) << read.error().text();
    // Starts from the defaults and replaces only the four colours, so the comparison below also
    // covers all six destination-group fields.
    StyleSettings expected;
    expected.color_pp = Color32(1, 2, 3, 4);
    expected.color_dp = Color32(5, 6, 7, 8);
    expected.color_tp = Color32(9, 10, 11, 12);
    expected.color_nav = Color32(0, 0, 0, 0);  // fully transparent black
    EXPECT_EQ(*read, expected);
    // The default group colour is a fixed value, equal to the default `color_tp` but not taken
    // from the one just read, which is 9,10,11,12 here.
    EXPECT_EQ(read->destination_group_color, Color32(26, 61, 207, 255));

    // A destination-group key in other letter case is foreign: the default is taken.
    auto other_case = from_json<StyleSettings>(record(R"(,"Destination_group_alpha":5)"));
    EXPECT_EQ(other_case.value().destination_group_alpha, 80);
    // Values outside the editor's ranges read and write unchanged.
    auto wide = from_json<StyleSettings>(
        record(R"(,"destination_group_saturation_top":2,"destination_group_radius_low":-1.5)"));
    ASSERT_TRUE(wide.has_value());
    // The stored number is the integer 2; a float field takes it as 2.0.
    EXPECT_EQ(wide->destination_group_saturation_top, 2.0f);
    EXPECT_EQ(from_json<StyleSettings>(support::to_json(*wide)).value(), *wide);
    EXPECT_EQ(from_notation<StyleSettings>(support::to_notation(*wide)).value(), *wide);
}

TEST(StyleSettings, RejectedValues) {
    struct Case {
        std::string stored;
        std::string expected;
    };
    // A bad value is reported as soon as it is met, before missing keys are looked for:
    // `{"color_pp":[255,0,0]}` lacks three colours, yet the error is about the length. When
    // several keys are missing, the first in field order is named, so the record without
    // `color_dp` and `color_nav` reports `color_dp`.
    const std::vector<Case> cases = {
        {R"({"color_pp":[1,2,3,4],"color_tp":[1,2,3,4]})", "missing field `color_dp`"},
        {R"({"Color_pp":[1,2,3,4],"color_dp":[1,2,3,4],"color_tp":[1,2,3,4],"color_nav":[1,2,3,4]})",
         "missing field `color_pp`"},
        {record(R"(,"color_pp":[1,2,3,4])"), "duplicate field `color_pp`"},
        {R"({"color_pp":[255,0,0]})", "invalid length 3, expected an array of length 4"},
        {R"({"color_pp":[255,0,0,255,0]})", "invalid length 5, expected fewer elements in array"},
        {R"({"color_pp":[256,0,0,255]})", "invalid value: integer `256`, expected u8"},
        {record(R"(,"destination_group_alpha":256)"), "invalid value: integer `256`, expected u8"},
        {record(R"(,"destination_group_alpha":-1)"), "invalid value: integer `-1`, expected u8"},
        {record(R"(,"destination_group_alpha":80.5)"), "invalid type: floating point `80.5`, expected u8"},
        {record(R"(,"destination_group_radius_top":"1.4")"), R"(invalid type: string "1.4", expected f32)"},
        {"[[1,2,3,4],[1,2,3,4],[1,2,3,4]]", "invalid length 3, expected struct StyleSettings with 10 elements"},
        {"[[1,2,3,4],[1,2,3,4],[1,2,3,4],[1,2,3,4],[1,2,3,4],80,0.35,1.0,1.4,0.65,1]",
         "invalid length 11, expected fewer elements in array"},
        {"\"red\"", R"(invalid type: string "red", expected struct StyleSettings)"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(from_json<StyleSettings>(c.stored)), c.expected) << c.stored;

    // Zero is the lowest value a u8 holds and is accepted, next to the rejected -1 above.
    EXPECT_EQ(outcome(from_json<StyleSettings>(record(R"(,"destination_group_alpha":0)"))), "ok");
    // With one pair of parentheses the colour is a bare tuple, not the colour record, and is
    // refused although its four numbers are good.
    EXPECT_EQ(outcome(from_notation<StyleSettings>(
                  "(color_pp:(120,220,140,255),color_dp:((200,90,90,255)),color_tp:((26,61,207,255)),"
                  "color_nav:((179,0,190,255)))")),
              "invalid type: tuple, expected tuple struct Color32");
    // Here both pairs are present, so reading gets as far as the inner array and fails on its
    // three numbers instead.
    EXPECT_EQ(outcome(from_notation<StyleSettings>(
                  "(color_pp:((120,220,140)),color_dp:((200,90,90,255)),color_tp:((26,61,207,255)),"
                  "color_nav:((179,0,190,255)))")),
              "invalid length 3, expected an array of length 4");
}

TEST(StyleSettings, ArrayFormMayStopAfterTheFourColours) {
    auto four = from_json<StyleSettings>("[[1,2,3,4],[5,6,7,8],[9,10,11,12],[0,0,0,0]]");
    ASSERT_TRUE(four.has_value()) << four.error().text();
    // Elements are matched by position, so four arrays give the same settings as the object
    // holding only the four colour keys.
    EXPECT_EQ(*four, from_json<StyleSettings>(record("")).value());

    // The fifth element is the group colour and the sixth its alpha; the four floats after them
    // are left out and take their defaults.
    auto six = from_json<StyleSettings>("[[1,2,3,4],[5,6,7,8],[9,10,11,12],[0,0,0,0],[1,1,1,1],7]");
    ASSERT_TRUE(six.has_value()) << six.error().text();
    EXPECT_EQ(six->destination_group_color, Color32(1, 1, 1, 1));
    EXPECT_EQ(six->destination_group_alpha, 7);
    EXPECT_EQ(six->destination_group_saturation_top, 0.35f);
    EXPECT_EQ(six->destination_group_radius_low, 0.65f);
}

}  // namespace style_test
