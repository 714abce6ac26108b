/*
 * Checks that vectors turn into label positions and back, and that the angle of a line between two
 * points stays within one turn. The coordinates have y growing downwards, so South is (0, 1) and a
 * quarter turn leads from the x axis towards positive y. Floats are compared exactly, so a change
 * in rounding or in the order of the arithmetic can fail these tests.
 */
#include "lib_geometry/plan.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace plan_test {

using namespace lib_geometry;

TEST(LabelPosition, RecognisesCompassDirectionsAndZero) {
    struct Case {
        Vec2 v;
        LabelPosition expected;
    };
    // Length does not matter, since (3, 3) and (-1e-30, -1e-30) both match a diagonal. (1, 0.0004)
    // still counts as East while (1, 0.001) is refused further down, so the tolerance lies between
    // the two.
    const Case cases[] = {
        {{0.0f, 0.0f}, LabelPosition::Center},
        {{3.0f, 3.0f}, LabelPosition::SouthEast},
        {{0.0f, -5.0f}, LabelPosition::North},
        {{1.0f, 0.0004f}, LabelPosition::East},
        {{-2.0f, 2.0f}, LabelPosition::SouthWest},
        {{-1e-30f, -1e-30f}, LabelPosition::NorthWest},  // tiny but not zero: normalised first
        {{0.0f, 1e30f}, LabelPosition::South},
    };
    for (const Case& c : cases) {
        auto p = label_position_try_from(c.v);
        // ASSERT ends the test here, so an empty result is not dereferenced on the next line.
        ASSERT_TRUE(p.has_value()) << c.v.x << ", " << c.v.y;
        EXPECT_EQ(*p, c.expected) << c.v.x << ", " << c.v.y;
    }
}

TEST(LabelPosition, EveryDirectionIsItsOwnPosition) {
    for (LabelPosition position : kLabelPositions) {
        auto p = label_position_try_from(label_direction(position));
        ASSERT_TRUE(p.has_value()) << label_position_name(position);
        EXPECT_EQ(*p, position) << label_position_name(position);
    }
    // Diagonals have unit length: 0.70710677 is the float nearest to one over the square root of
    // two.
    EXPECT_EQ(label_direction(LabelPosition::NorthEast), (Vec2{0.70710677f, -0.70710677f}));
    EXPECT_EQ(label_direction(LabelPosition::North), (Vec2{0.0f, -1.0f}));
    EXPECT_EQ(label_direction(LabelPosition::Center), (Vec2{0.0f, 0.0f}));
}

TEST(LabelPosition, OtherDirectionsFail) {
    // Slightly off an axis, halfway between two positions, and not finite: these give an error
    // instead of the nearest position.
    const Vec2 cases[] = {{1.0f, 0.001f}, {2.0f, 1.0f}, {1.0f, 2.0f}, {NAN, 0.0f}, {INFINITY, 0.0f}};
    for (Vec2 v : cases) EXPECT_FALSE(label_position_try_from(v).has_value()) << v.x << ", " << v.y;
    EXPECT_EQ(label_position_try_from({2.0f, 1.0f}).error().message, "Cannot convert Vec2 to LabelPosition.");
}

TEST(AngleToX2Pi, ExactValues) {
    struct Case {
        Pos2 from;
        Pos2 to;
        float expected;
    };
    const Case cases[] = {
        {{5.0f, 5.0f}, {5.0f, 5.0f}, 0.0f},
        {{0.0f, 0.0f}, {1.0f, 0.0f}, 0.0f},
        {{0.0f, 0.0f}, {0.0f, 1.0f}, 1.5707964f},
        {{0.0f, 0.0f}, {-1.0f, 0.0f}, 3.1415927f},
        {{0.0f, 0.0f}, {0.0f, -1.0f}, 4.712389f},
        {{1.0f, 1.0f}, {1.0f, 0.0f}, 4.712389f},
        // The sum rounds up to exactly 2π in float.
        {{0.0f, 0.0f}, {1.0f, -1.5e-7f}, 6.2831855f},
        // Within the float epsilon of 0 on either side: 0, not 2π.
        {{0.0f, 0.0f}, {1.0f, -1e-7f}, 0.0f},
        {{0.0f, 0.0f}, {1.0f, 1e-7f}, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(angle_to_x_2pi(c.from, c.to), c.expected) << c.to.x << ", " << c.to.y;
    }
}

TEST(AngleToX2Pi, NeverNegativeNorAbove2Pi) {
    for (int i = 0; i < 3600; ++i) {
        // One step is about a tenth of a degree, so 3600 steps go once round the circle.
        const float a = static_cast<float>(i) * 0.001745329f;
        const float r = angle_to_x_2pi({0.0f, 0.0f}, {std::cos(a), std::sin(a)});
        EXPECT_GE(r, 0.0f) << i;
        // The bound itself is allowed, because an angle just below a full turn can round up to it.
        EXPECT_LE(r, 6.2831855f) << i;
    }
}

}  // namespace plan_test
