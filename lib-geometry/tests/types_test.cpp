/*
 * Checks that a vector, point or rectangle counts as finite only when none of its coordinates is
 * NaN or infinite.
 */
#include "lib_geometry/types.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace types_test {

using namespace lib_geometry;

TEST(GeometryTypes, FiniteValues) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Close to the largest float, about 3.4e38, but still finite.
    EXPECT_TRUE((Vec2{-3.0e38f, 0.0f}.is_finite()));
    EXPECT_FALSE((Vec2{kNaN, 0.0f}.is_finite()));
    EXPECT_FALSE((Pos2{0.0f, -kInf}.is_finite()));
    EXPECT_TRUE((Rect{{-1.0f, -2.0f}, {3.0f, 4.0f}}.is_finite()));
    // One bad coordinate in either corner is enough.
    EXPECT_FALSE((Rect{{-1.0f, -2.0f}, {3.0f, kNaN}}.is_finite()));
    EXPECT_FALSE((Rect{{kInf, -2.0f}, {3.0f, 4.0f}}.is_finite()));
}

}  // namespace types_test
