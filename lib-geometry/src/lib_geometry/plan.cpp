/*
 * Keeps the nine label positions in one constant table that serves lookups from position to name
 * or direction and the search from a vector back to a position; a separate function gives the
 * angle of a line.
 */
#include "lib_geometry/plan.hpp"

#include <cmath>
#include <limits>

namespace lib_geometry {

namespace {

// 1/√2 as the nearest 32-bit float.
constexpr float kDiagonal = 0.70710677f;

struct PositionRow {
    std::string_view name;
    Vec2 direction;
    float rounded_x;  // the recognised pair: the direction × 1000, rounded
    float rounded_y;
};

// Indexed by the enum's numeric value, so the rows must stay in the order of LabelPosition; the
// cast in the reverse search relies on it too.
constexpr std::array<PositionRow, 9> kRows{{
    {"NorthWest", {-kDiagonal, -kDiagonal}, -707.0f, -707.0f},
    {"North", {0.0f, -1.0f}, 0.0f, -1000.0f},
    {"NorthEast", {kDiagonal, -kDiagonal}, 707.0f, -707.0f},
    {"West", {-1.0f, 0.0f}, -1000.0f, 0.0f},
    {"Center", {0.0f, 0.0f}, 0.0f, 0.0f},
    {"East", {1.0f, 0.0f}, 1000.0f, 0.0f},
    {"SouthWest", {-kDiagonal, kDiagonal}, -707.0f, 707.0f},
    {"South", {0.0f, 1.0f}, 0.0f, 1000.0f},
    {"SouthEast", {kDiagonal, kDiagonal}, 707.0f, 707.0f},
}};

const PositionRow& row(LabelPosition position) { return kRows[static_cast<std::size_t>(position)]; }

}  // namespace

std::string_view label_position_name(LabelPosition position) { return row(position).name; }

Vec2 label_direction(LabelPosition position) { return row(position).direction; }

lib_utils::Result<LabelPosition> label_position_try_from(Vec2 v) {
    Vec2 unit = v;
    const float n = std::hypot(v.x, v.y);
    // Zero length skips the division, so (0, 0) reaches the Center row. For example (3, -3) has n
    // about 4.243, becomes (0.7071, -0.7071), rounds to (707, -707) and matches NorthEast.
    if (n > 0.0f) unit = Vec2{v.x / n, v.y / n};
    // std::round rounds halves away from zero. A not-a-number component matches no row.
    const float rx = std::round(unit.x * 1000.0f);
    const float ry = std::round(unit.y * 1000.0f);
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].rounded_x == rx && kRows[i].rounded_y == ry) return static_cast<LabelPosition>(i);
    }
    return lib_utils::fail("Cannot convert Vec2 to LabelPosition.");
}

float angle_to_x_2pi(Pos2 from, Pos2 to) {
    const float r = std::atan2(to.y - from.y, to.x - from.x);
    // Runs before the sign test, so a tiny negative angle becomes 0 rather than nearly 2π.
    if (std::fabs(r) < std::numeric_limits<float>::epsilon()) return 0.0f;
    if (r < 0.0f) return r + 6.2831855f;
    return r;
}

}  // namespace lib_geometry
