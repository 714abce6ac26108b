/*
 * Turns a drag speed and a pixel density into a decimal count.
 */
#include "lib_gui/toolkit/widgets/automatic_decimals.hpp"

#include <algorithm>
#include <cmath>

namespace lib_gui::widgets {

unsigned automatic_decimals(double speed, float pixels_per_point) {
    const double d = std::ceil(std::log10(1.0 / (static_cast<double>(pixels_per_point) * std::abs(speed))));
    // `std::clamp` would pass NaN through, and casting it to unsigned is undefined.
    if (std::isnan(d)) return 0;
    return static_cast<unsigned>(std::clamp(d, 0.0, 15.0));
}

}  // namespace lib_gui::widgets
