/*
 * Pins down the settings that put signs into reading order: which nearby distances are valid, how
 * the settings are stored as JSON, and how sorting arranges places. Sorting gathers places into
 * bands along the primary axis, each as wide as the nearby distance in metres converted to the
 * caller's unit, then orders a band along the other axis. Remaining ties fall to the primary
 * coordinate and then to the key.
 */
#include "lib_model/sign/sign_enumeration.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_utils/json.hpp"

namespace sign_enumeration_test {

using lib_model::message_sorting::SortDirection;
using lib_model::sign_enumeration::EnumerationAxis;
using lib_model::sign_enumeration::SignEnumerationSettings;

TEST(SignEnumerationSettings, NearbyMustBeFiniteAndNotNegative) {
    // Negative zero passes because it compares equal to zero. NaN needs the finite check, as a
    // plain test for less than zero would let it through.
    const float cases[] = {0.0f, -0.0f, 1.5f, -1.0f, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    // Read by the same index as the distances, so a new distance needs its verdict at the same
    // position.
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
    // The text must match exactly, so a renamed or moved member fails here even where reading
    // would still work.
    EXPECT_EQ(json_text::write(settings), fixture);
    // The array form carries no names: values are taken by position, in the order the object form
    // writes them.
    EXPECT_EQ(*lib_utils::json::from_text<SignEnumerationSettings>(R"(["Y","Desc","Asc",2.5])"), settings);
    EXPECT_EQ(debug_text(settings),
              "SignEnumerationSettings { primary_axis: Y, x_direction: Desc, y_direction: Asc, nearby_m: 2.5 }");

    struct Case {
        const char* text;
        const char* error;
    };
    // The first text lacks both primary_axis and x_direction, and the error names the earlier one.
    // Variant names are case-sensitive. The last text fails on the repeated name, not on the
    // members it lacks.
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

namespace {

using lib_model::SignKey;
using lib_model::sign_enumeration::EnumerationPlace;
using lib_model::units::LengthUnit;

// Only the low bits change with n, so keys compare as their numbers do; the case of two signs at
// one position depends on that.
SignKey key(int n) { return SignKey(lib_utils::Uuid::from_u64_pair(0x4000, 0x8000'0000'0000'0000ull + n)); }

struct SortCase {
    const char* what;
    SignEnumerationSettings settings;
    LengthUnit unit;
    std::vector<EnumerationPlace> places;  // keyed 1, 2, 3, ... in this order
    std::vector<int> expected;             // the keys' numbers in reading order
};

}  // namespace

TEST(SignEnumerationSettings, ReadingOrderByBands) {
    using enum EnumerationAxis;
    const auto asc = SortDirection::Asc;
    const auto desc = SortDirection::Desc;
    const SortCase cases[] = {
        {"a band is measured from its first sign, not from the previous one",
         {X, asc, asc, 1.0f}, LengthUnit::Meter,
         {{{0.0f, 5.0f}, key(1)}, {{0.6f, 1.0f}, key(2)}, {{1.1f, 0.0f}, key(3)}}, {2, 1, 3}},
        {"descending x: the bands in reverse, inside a band by y, then x descending",
         {X, desc, asc, 1.0f}, LengthUnit::Meter,
         {{{0.0f, 1.0f}, key(1)}, {{0.6f, 1.0f}, key(2)}, {{1.1f, 0.0f}, key(3)}, {{0.3f, 0.5f}, key(4)}},
         {3, 4, 2, 1}},
        {"nearby 0: only equal coordinates share a band",
         {X, asc, asc, 0.0f}, LengthUnit::Meter,
         {{{1.0f, 2.0f}, key(1)}, {{1.0f, 1.0f}, key(2)}, {{0.5f, 9.0f}, key(3)}}, {3, 2, 1}},
        {"rows along y, descending x inside a row",
         {Y, desc, asc, 1.0f}, LengthUnit::Meter,
         {{{0.0f, 0.0f}, key(1)}, {{5.0f, 0.5f}, key(2)}, {{2.0f, 3.0f}, key(3)}}, {2, 1, 3}},
        {"one metre is 3.28 feet: 3.2 ft shares the band",
         {X, asc, asc, 1.0f}, LengthUnit::Foot, {{{0.0f, 1.0f}, key(1)}, {{3.2f, 0.0f}, key(2)}}, {2, 1}},
        {"one metre is 3.28 feet: 3.3 ft does not",
         {X, asc, asc, 1.0f}, LengthUnit::Foot, {{{0.0f, 1.0f}, key(1)}, {{3.3f, 0.0f}, key(2)}}, {1, 2}},
        {"one metre is 1/1609.34 of a mile",
         {X, asc, asc, 1.0f}, LengthUnit::Mile, {{{0.0f, 1.0f}, key(1)}, {{0.0006f, 0.0f}, key(2)}}, {2, 1}},
        {"the same position: the smaller key first",
         {X, asc, asc, 1.0f}, LengthUnit::Meter, {{{2.0f, 2.0f}, key(2)}, {{2.0f, 2.0f}, key(1)}}, {1, 2}},
        {"-0 comes before +0 whatever the keys",
         {X, asc, asc, 0.0f}, LengthUnit::Meter, {{{0.0f, 0.0f}, key(1)}, {{-0.0f, 0.0f}, key(2)}}, {2, 1}},
    };
    for (const SortCase& c : cases) {
        std::vector<EnumerationPlace> items = c.places;
        // Sorts in place; the callable tells the sort where an item lies and which key it has, and
        // here the items are already places.
        c.settings.sort(items, c.unit, [](const EnumerationPlace& p) { return p; });
        std::vector<int> got;
        for (const auto& item : items) {
            // Turns keys back into numbers. A key above 9 would be left out of the result, so a
            // case with more places needs a higher limit.
            for (int n = 1; n <= 9; ++n) {
                if (item.key == key(n)) got.push_back(n);
            }
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

}  // namespace sign_enumeration_test
