#include "lib_model/sign_enumeration.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_utils/json.hpp"

using lib_model::message_sorting::SortDirection;
using lib_model::sign_enumeration::EnumerationAxis;
using lib_model::sign_enumeration::SignEnumerationSettings;

TEST(SignEnumerationSettings, NearbyMustBeFiniteAndNotNegative) {
    const float cases[] = {0.0f, -0.0f, 1.5f, -1.0f, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    const bool valid[] = {true, true, true, false, false, false};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SignEnumerationSettings settings;
        settings.nearby_m = cases[i];
        const auto checked = SignEnumerationSettings::validate(settings);
        EXPECT_EQ(checked.has_value(), valid[i]) << cases[i];
        if (!checked) {
            EXPECT_EQ(checked.error().message, "Nearby must be a finite, nonnegative distance");
        }
    }
    EXPECT_EQ(SignEnumerationSettings::new_project(),
              (SignEnumerationSettings{EnumerationAxis::X, SortDirection::Asc, SortDirection::Asc, 1.0f}));
}

TEST(SignEnumerationSettings, StoredForm) {
    const char* fixture = R"({"primary_axis":"Y","x_direction":"Desc","y_direction":"Asc","nearby_m":2.5})";
    const SignEnumerationSettings settings{EnumerationAxis::Y, SortDirection::Desc, SortDirection::Asc, 2.5f};
    EXPECT_EQ(*lib_utils::json::from_text<SignEnumerationSettings>(fixture), settings);
    EXPECT_EQ(json_text::write(settings), fixture);
    EXPECT_EQ(*lib_utils::json::from_text<SignEnumerationSettings>(R"(["Y","Desc","Asc",2.5])"), settings);
    EXPECT_EQ(debug_text(settings),
              "SignEnumerationSettings { primary_axis: Y, x_direction: Desc, y_direction: Asc, nearby_m: 2.5 }");

    struct Case {
        const char* text;
        const char* error;
    };
    const Case refused[] = {
        {R"({"nearby_m":1.0,"y_direction":"Asc"})", "missing field `primary_axis`"},
        {R"({"primary_axis":"x","x_direction":"Asc","y_direction":"Asc","nearby_m":1})",
         "unknown variant `x`, expected `X` or `Y`"},
        {R"({"primary_axis":"X","x_direction":"asc","y_direction":"Asc","nearby_m":1})",
         "unknown variant `asc`, expected `Asc` or `Desc`"},
        {R"({"primary_axis":"X","primary_axis":"X"})", "duplicate field `primary_axis`"},
    };
    for (const Case& c : refused) EXPECT_EQ(json_text::read_error<SignEnumerationSettings>(c.text), c.error);
}
