/*
 * Reduces the angle in double precision; the rounded reading only picks the special cases, so
 * other angles aren't rounded to `decimals`.
 */
#include "lib_gui/toolkit/widgets/shown_angle.hpp"

#include <cmath>
#include <numbers>

namespace lib_gui::widgets {

float shown_angle(float radians, std::uint8_t decimals) {
    if (!std::isfinite(radians)) return radians;
    double degrees = std::remainder(static_cast<double>(radians) * 180.0 / std::numbers::pi, 360.0);
    if (degrees <= -180.0) degrees += 360.0;
    const double step = std::pow(10.0, -static_cast<double>(decimals));
    // With 0 decimals, −179.6° reads as −180 and gives π.
    const double read = std::round(degrees / step) * step;
    if (read == 0.0) return 0.0f;
    if (read <= -180.0) return std::numbers::pi_v<float>;
    return static_cast<float>(degrees * std::numbers::pi / 180.0);
}

}  // namespace lib_gui::widgets
