#pragma once
// Small plan functions shared by the model entities: the nine places of a label
// around its anchor, and the angle of the line between two plan points.
//
// Angles are 32-bit float radians from the positive x axis towards the positive y
// axis of measurement space.

#include <array>
#include <cstdint>
#include <string_view>

#include "lib_geometry/types.hpp"
#include "lib_utils/error.hpp"

namespace lib_geometry {

// Where a label sits around its anchor. North is the negative y direction. Entities
// store the direction vector (`label_direction`), never the position itself.
enum class LabelPosition : std::uint8_t {
    NorthWest,
    North,
    NorthEast,
    West,
    Center,
    East,
    SouthWest,
    South,
    SouthEast,
};

inline constexpr std::array<LabelPosition, 9> kLabelPositions{
    LabelPosition::NorthWest, LabelPosition::North,     LabelPosition::NorthEast,
    LabelPosition::West,      LabelPosition::Center,    LabelPosition::East,
    LabelPosition::SouthWest, LabelPosition::South,     LabelPosition::SouthEast,
};

// The variant's name ("NorthWest", ...).
std::string_view label_position_name(LabelPosition position);

// The direction vector of a position: unit length on the axes, components of
// ±0.70710677 on the diagonals, (0, 0) for `Center`.
Vec2 label_direction(LabelPosition position);

// The position whose direction `v` has: the normalised vector (zero stays zero),
// scaled by 1000 and rounded half away from zero, must equal the position's rounded
// pair exactly. Other directions fail with "Cannot convert Vec2 to LabelPosition.".
lib_utils::Result<LabelPosition> label_position_try_from(Vec2 v);

// The angle of the line from `from` to `to`, in [0, 2π]: atan2 in float, results
// within the float epsilon of 0 become 0, negative ones have 2π (6.2831855) added
// (which can round up to exactly 6.2831855).
float angle_to_x_2pi(Pos2 from, Pos2 to);

}  // namespace lib_geometry
