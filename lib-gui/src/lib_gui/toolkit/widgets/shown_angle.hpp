#pragma once
// The angle a degree field shows for a stored angle in radians. A stored angle may lie
// outside one turn (a project written elsewhere, a sum of turns) or be a negative zero;
// the field shows it brought into (−180°, 180°] and never as "−0.0°" (nor as "−180.0°",
// which is 180°). The stored value stays as it is until the field is edited.

#include <cstdint>

namespace lib_gui::widgets {

// `radians` turned by whole turns into (−π, π]; 0 (positive) when its degrees at
// `decimals` fraction digits read as zero, π when they read as −180. Not-a-number and
// infinities are given back unchanged.
[[nodiscard]] float shown_angle(float radians, std::uint8_t decimals);

}  // namespace lib_gui::widgets
