#include "lib_model/presentation/project_presentation.hpp"

#include <gtest/gtest.h>

#include "lib_i18n/formatting.hpp"

namespace project_presentation_test {

namespace json = lib_utils::json;
using namespace lib_model::project_presentation;

namespace {

// The texts default to "en-GB", the same values a default ProjectPresentation has, so a case names
// only what differs.
ProjectPresentation presentation(WalkingDistanceUnit walking, SignDimensionUnit sign, std::string language = "en-GB",
                                 std::string locale = "en-GB") {
    return ProjectPresentation{walking, sign, std::move(language), std::move(locale)};
}

}  // namespace

TEST(ProjectPresentationStored, WritesAllFourMembersInOrder) {
    // The comparison is with the exact text, so the order of the members and the spelling of the
    // units are part of the stored format.
    EXPECT_EQ(*json::to_text(ProjectPresentation{}),
              R"({"walking_distance_unit":"metres","sign_dimension_unit":"millimetres",)"
              R"("output_language":"en-GB","output_formatting_locale":"en-GB"})");
    const char* imperial_fixture =
        R"({"walking_distance_unit":"feet","sign_dimension_unit":"inches",)"
        R"("output_language":"de-DE","output_formatting_locale":"de-CH"})";
    const auto read = json::from_text<ProjectPresentation>(imperial_fixture);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, presentation(WalkingDistanceUnit::Feet, SignDimensionUnit::Inches, "de-DE", "de-CH"));
    // Writing the value that was read must reproduce the fixture character for character, so a
    // load and save does not alter a stored project.
    EXPECT_EQ(*json::to_text(*read), imperial_fixture);
}

TEST(ProjectPresentationStored, ReadsPartialObjectsAndArrays) {
    struct Case {
        const char* text;
        ProjectPresentation expected;
    };
    // Absent members keep their defaults, in objects and in short arrays alike. Unknown members
    // are skipped together with their nested values. A unit may also be given as an object with
    // its name as the key and null as the value.
    const Case cases[] = {
        {"{}", ProjectPresentation{}},
        {R"({"walking_distance_unit":"feet"})",
         presentation(WalkingDistanceUnit::Feet, SignDimensionUnit::Millimetres)},
        {R"({"comment":[1,{"x":2}],"sign_dimension_unit":{"inches":null}})",
         presentation(WalkingDistanceUnit::Metres, SignDimensionUnit::Inches)},
        // Texts are kept exactly as given.
        {R"({"output_language":"xx-nowhere","output_formatting_locale":""})",
         presentation(WalkingDistanceUnit::Metres, SignDimensionUnit::Millimetres, "xx-nowhere", "")},
        {"[]", ProjectPresentation{}},
        {R"(["feet","inches"])", presentation(WalkingDistanceUnit::Feet, SignDimensionUnit::Inches)},
        {R"(["metres","inches","fr-FR","fr-CH"])",
         presentation(WalkingDistanceUnit::Metres, SignDimensionUnit::Inches, "fr-FR", "fr-CH")},
    };
    for (const Case& c : cases) {
        const auto read = json::from_text<ProjectPresentation>(c.text);
        ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().text();
        EXPECT_EQ(*read, c.expected) << c.text;
    }
}

TEST(ProjectPresentationStored, Errors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A repeated member is refused even though both values are valid. Unit names must match
    // exactly, including case and spelling. An array may be shorter than four elements, as the
    // cases above show, but a fifth is an error.
    const Case cases[] = {
        {R"({"walking_distance_unit":"feet","walking_distance_unit":"metres"})",
         "duplicate field `walking_distance_unit`"},
        {R"({"walking_distance_unit":"Feet"})", "unknown variant `Feet`, expected `metres` or `feet`"},
        {R"({"sign_dimension_unit":"millimeters"})",
         "unknown variant `millimeters`, expected `millimetres` or `inches`"},
        {R"({"sign_dimension_unit":"mm"})", "unknown variant `mm`, expected `millimetres` or `inches`"},
        {R"({"output_language":5})", "invalid type: integer `5`, expected a string"},
        {R"("metres")", "invalid type: string \"metres\", expected struct ProjectPresentation"},
        {"null", "invalid type: null, expected struct ProjectPresentation"},
        {R"(["metres","millimetres","en-GB","en-GB",1])", "invalid length 5, expected fewer elements in array"},
    };
    for (const Case& c : cases) {
        const auto read = json::from_text<ProjectPresentation>(c.text);
        ASSERT_FALSE(read.has_value()) << c.text;
        EXPECT_EQ(read.error().message, c.message) << c.text;
    }
}

TEST(ProjectPresentation, NumericFormats) {
    // The "en-GB" formatter is shared by all the cases below, so differences in the output come
    // from the unit and the requested decimals.
    const auto formatter = lib_i18n::RegionalFormatter::create_shared("en-GB").value();
    struct Case {
        lib_i18n::numeric::NumericFormat format;
        double stored;
        const char* shown;
    };
    // The stored value is divided by the scale of the unit: 1000 / 25.4 is 39.370, shown as
    // "39.37", and 100 / 0.3048 is 328.08, shown as "328.1". Metric units have no such step and
    // follow the requested number of decimals, so 1000.4 with none becomes "1000".
    const Case cases[] = {
        // Inches always show two decimals, whatever the caller asks.
        {numeric_format(SignDimensionUnit::Inches, formatter, 1), 1000.0, "39.37"},
        {numeric_format(SignDimensionUnit::Inches, formatter, 1), 25.4, "1.00"},
        {numeric_format(SignDimensionUnit::Inches, formatter, 4), 25.4, "1.00"},
        {numeric_format(SignDimensionUnit::Millimetres, formatter, 1), 1000.0, "1000.0"},
        {numeric_format(SignDimensionUnit::Millimetres, formatter, 0), 1000.4, "1000"},
        // Feet always show one decimal.
        {numeric_format(WalkingDistanceUnit::Feet, formatter, 1), 100.0, "328.1"},
        {numeric_format(WalkingDistanceUnit::Feet, formatter, 3), 100.0, "328.1"},
        {numeric_format(WalkingDistanceUnit::Metres, formatter, 2), 100.0, "100.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.format.display(c.stored).value(), c.shown) << c.shown;

    const auto inches = numeric_format(SignDimensionUnit::Inches, formatter, 1);
    // The scale is the number of millimetres in one inch. Equal minimum and maximum decimals below
    // are what keeps the zeros in "1.00".
    EXPECT_EQ(inches.scale(), 25.4);
    EXPECT_EQ(inches.max_decimals(), 2);
    EXPECT_EQ(inches.min_decimals(), 2);
    // Metres in one foot, since walking distances are stored in metres while sign dimensions are
    // stored in millimetres.
    EXPECT_EQ(numeric_format(WalkingDistanceUnit::Feet, formatter, 0).scale(), 0.3048);

    const auto german = lib_i18n::RegionalFormatter::create_shared("de-DE").value();
    // Zero decimals are requested, yet one is shown, now with the German decimal comma.
    EXPECT_EQ(numeric_format(WalkingDistanceUnit::Feet, german, 0).display(100.0).value(), "328,1");
}

TEST(ProjectPresentation, DebugForms) {
    // In the debug form the units appear under their enumerator names, unlike the lower-case names
    // in the JSON, and the texts are quoted.
    EXPECT_EQ(debug_text(presentation(WalkingDistanceUnit::Feet, SignDimensionUnit::Inches, "de-DE", "de-CH")),
              R"(ProjectPresentation { walking_distance_unit: Feet, sign_dimension_unit: Inches, )"
              R"(output_language: "de-DE", output_formatting_locale: "de-CH" })");
    EXPECT_EQ(fmt::format("{} {}", SignDimensionUnit::Millimetres, WalkingDistanceUnit::Metres),
              "Millimetres Metres");
}

}  // namespace project_presentation_test
