// The proposed options of a new project.

#include "lib_model/presentation/project_creation.hpp"

#include <gtest/gtest.h>

namespace project_creation_test {

using lib_model::project_creation::ProjectCreationOptions;
using lib_model::project_presentation::SignDimensionUnit;
using lib_model::project_presentation::WalkingDistanceUnit;
using lib_model::units::LengthUnit;

// The display language stays "en-GB" throughout, so only the region in the formatting locale can
// decide the units. All three units must switch together.
TEST(ProjectCreationOptions, UnitsFollowTheFormattingLocalesRegion) {
    struct Case {
        const char* formatting_locale;
        bool united_states;
    };
    // The region is matched regardless of case and of the language before it. A bare "US" stands
    // where a language belongs and gives no region. Malformed and empty texts fall back to metric
    // units instead of failing.
    const Case cases[] = {
        {"en-US", true}, {"en-us", true}, {"es-US", true}, {"de-CH", false}, {"es-419", false},
        {"en", false},   {"US", false},   {"not a locale!", false}, {"", false},
    };
    for (const Case& c : cases) {
        const auto options = ProjectCreationOptions::suggest("en-GB", c.formatting_locale);
        EXPECT_EQ(options.length_unit, c.united_states ? LengthUnit::Foot : LengthUnit::Meter) << c.formatting_locale;
        EXPECT_EQ(options.presentation.walking_distance_unit,
                  c.united_states ? WalkingDistanceUnit::Feet : WalkingDistanceUnit::Metres);
        EXPECT_EQ(options.presentation.sign_dimension_unit,
                  c.united_states ? SignDimensionUnit::Inches : SignDimensionUnit::Millimetres);
        // Both texts are copied as they stand.
        EXPECT_EQ(options.presentation.output_formatting_locale, c.formatting_locale);
        EXPECT_EQ(options.presentation.output_language, "en-GB");
    }
}

TEST(ProjectCreationOptions, TheProjectLocaleIsNegotiatedFromTheLanguage) {
    // The bare language "no" resolves to the full tag "nb-NO".
    EXPECT_EQ(ProjectCreationOptions::suggest("no", "nb-NO").project_locale.bcp47_tag(), "nb-NO");
    EXPECT_EQ(ProjectCreationOptions::suggest("de-CH", "de-CH").project_locale.bcp47_tag(), "de-CH");
    // A language without a match falls back to "en-GB". The formatting locale "en-US" has no say
    // in that, although it does decide the units.
    EXPECT_EQ(ProjectCreationOptions::suggest("tlh", "en-US").project_locale.bcp47_tag(), "en-GB");
}

}  // namespace project_creation_test
