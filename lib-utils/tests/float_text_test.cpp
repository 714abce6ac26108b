/*
 * Checks the text forms of floating-point numbers against fixed tables and by parsing them back.
 * shortest_text is tried with 32-bit and 64-bit values, which differ in digits and in where the
 * exponent form starts. plain_text is then tried with values for which it must not use an
 * exponent.
 */
#include "lib_utils/float_text.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace float_text_test {

using lib_utils::shortest_text;

TEST(FloatText, ThirtyTwoBitValuesUseTheirOwnShortestDigits) {
    struct Case {
        float value;
        const char* text;
    };
    // Results are compared as text, so the sign of -0.0f counts here, although -0.0f == 0.0f holds
    // for the values.
    const Case cases[] = {
        {0.1f, "0.1"},
        {29999.998f, "29999.998"},
        {6.2831855f, "6.2831855"},
        {1.0f, "1.0"},
        {2500.0f, "2500.0"},
        {0.70710677f, "0.70710677"},
        {1.1f, "1.1"},
        {0.05f, "0.05"},
        {0.0075f, "0.0075"},
        {-3.5f, "-3.5"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {16777216.0f, "16777216.0"},
        {1e12f, "1000000000000.0"},   // 13 integer digits: still plain
        {1e13f, "1e13"},              // 14: exponent form
        {1.5e13f, "1.5e13"},
        {1e-6f, "0.000001"},          // up to five zeros after the point
        {1e-7f, "1e-7"},
        {1.25e-7f, "1.25e-7"},
        {3.4028235e38f, "3.4028235e38"},
        {1e-45f, "1e-45"},            // the smallest subnormal
    };
    for (const Case& c : cases) EXPECT_EQ(shortest_text(c.value), c.text) << c.text;
}

TEST(FloatText, SixtyFourBitValues) {
    struct Case {
        double value;
        const char* text;
    };
    // The plain range differs from the 32-bit one: 1e15 is still written out where 1e13f is not,
    // while 0.000001 already takes the exponent form that 1e-6f avoids.
    const Case cases[] = {
        {0.1, "0.1"},
        {2500.0, "2500.0"},
        {1.0, "1.0"},
        {0.3, "0.3"},
        {static_cast<double>(0.1f), "0.10000000149011612"},  // a widened 32-bit value
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {123456789012345678.0, "1.2345678901234568e17"},
        {1e21, "1e21"},
        {1.5e300, "1.5e300"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},  // up to four zeros after the point
        {0.000001, "1e-6"},
        {1e-7, "1e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {-2.5, "-2.5"},
        {-0.0, "-0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortest_text(c.value), c.text) << c.text;
}

TEST(FloatText, EveryTextReadsBackToTheSameValue) {
    // A spread of magnitudes and digit counts.
    for (int e = -40; e <= 38; ++e) {
        for (float m : {1.0f, 1.2345678f, 9.999999f, 3.1415927f}) {
            // At the low end the power itself is subnormal, so values with reduced precision are
            // covered too.
            const float f = m * std::pow(10.0f, static_cast<float>(e));
            // 9.999999f times 1e38 exceeds the largest float, about 3.4e38, and becomes infinity,
            // which is no subject for this check.
            if (!std::isfinite(f)) continue;
            EXPECT_EQ(std::strtof(shortest_text(f).c_str(), nullptr), f) << shortest_text(f);
        }
    }
    for (int e = -300; e <= 300; e += 7) {
        const double d = 1.2345678901234567 * std::pow(10.0, e);
        // The comparison is exact, without a tolerance: a single missing digit that matters would
        // parse to a neighbouring double.
        EXPECT_EQ(std::strtod(shortest_text(d).c_str(), nullptr), d) << shortest_text(d);
    }
}

TEST(FloatText, PlainTextHasNoExponentAndNoPointOnWholeNumbers) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {7.0f, "7"},
        {6.0f, "6"},
        {6.2831855f, "6.2831855"},
        {-3.5f, "-3.5"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1e-7f, "0.0000001"},
        {1.25e-7f, "0.000000125"},
        {1e13f, "10000000000000"},
        {1e30f, "1000000000000000000000000000000"},
        {16777216.0f, "16777216"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(lib_utils::plain_text(c.value), c.text) << c.text;
    // The 64-bit overload must work from the double's own digits and also write 1e21 in full,
    // where shortest_text gives "1e21".
    EXPECT_EQ(lib_utils::plain_text(0.1), "0.1");
    EXPECT_EQ(lib_utils::plain_text(1e21), "1000000000000000000000");
}

}  // namespace float_text_test
