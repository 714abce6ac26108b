/*
 * Implements the vector measures and the debug texts declared in the header.
 */
#include "lib_geometry/types.hpp"

#include <cmath>

#include <fmt/core.h>

#include "lib_utils/debug_text.hpp"

namespace lib_geometry {

// hypot avoids the overflow or underflow that squaring very large or tiny components can cause, as
// in length_sq.
float Vec2::length() const { return std::hypot(x, y); }

bool Vec2::is_finite() const { return std::isfinite(x) && std::isfinite(y); }

Vec2 Vec2::normalized() const {
    float len = length();
    // Dividing by a zero length would turn both components into not-a-number.
    if (len == 0.0f) return *this;
    return {x / len, y / len};
}

float Vec2::angle() const { return std::atan2(y, x); }

std::string debug_text(Pos2 p) {
    return fmt::format("[{} {}]", lib_utils::debug::debug_text(p.x), lib_utils::debug::debug_text(p.y));
}

std::string debug_text(Vec2 v) {
    return fmt::format("[{} {}]", lib_utils::debug::debug_text(v.x), lib_utils::debug::debug_text(v.y));
}

std::string debug_text(const Rect& r) { return fmt::format("{} - {}", debug_text(r.min), debug_text(r.max)); }

}  // namespace lib_geometry
