#pragma once
// A total order of 32-bit floats, for rankings that must never depend on how NaN or the
// two zeros compare: negative NaNs, -infinity, the negative numbers, -0, +0, the
// positive numbers, +infinity, positive NaNs (the IEEE 754 totalOrder predicate).
// Unlike `<`, every pair of values is ordered, so sorts by it are well defined.
//
// Running extremes that skip NaN: `max_ignoring_nan` keeps the running value when the
// new operand is NaN and takes the operand when the running value is NaN;
// `min_ignoring_nan` the same for the minimum.

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>

namespace lib_utils {

// The float's bits as a signed integer that sorts in the total order.
constexpr std::int32_t float_total_order_key(float value) {
    const auto bits = std::bit_cast<std::int32_t>(value);
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

constexpr std::strong_ordering float_total_cmp(float a, float b) {
    return float_total_order_key(a) <=> float_total_order_key(b);
}

inline float max_ignoring_nan(float running, float value) {
    if (std::isnan(value)) return running;
    if (std::isnan(running)) return value;
    return value > running ? value : running;
}

inline float min_ignoring_nan(float running, float value) {
    if (std::isnan(value)) return running;
    if (std::isnan(running)) return value;
    return value < running ? value : running;
}

}  // namespace lib_utils
