#pragma once
// Inside the JSON layer only: the value of a well-formed number's text, as every reader
// of the layer reads it.

#include <cstdint>
#include <string_view>
#include <system_error>

#include "lib_utils/float_text.hpp"

namespace lib_utils::json::detail {

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// The value of a well-formed number with a fraction or an exponent: at once when
// its significant digits and its power of ten are both exact doubles (one
// multiplication or division then rounds correctly), otherwise through
// `read_decimal`; false when it lies beyond the double range.
inline bool decimal_value(const char* begin, const char* end, double& value) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = begin;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t significand = 0;
    int significant_digits = 0;
    int fraction_digits = 0;
    bool in_fraction = false;
    for (; p < end && (is_digit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            in_fraction = true;
            continue;
        }
        significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
        if (significand != 0) ++significant_digits;
        if (in_fraction) ++fraction_digits;
        if (significant_digits > 19) break;
    }
    int exponent = 0;
    bool small_exponent = true;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool exponent_negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        for (; p < end; ++p) {
            exponent = exponent * 10 + (*p - '0');
            if (exponent > 1000) {
                small_exponent = false;
                break;
            }
        }
        if (exponent_negative) exponent = -exponent;
    }
    const int scale = exponent - fraction_digits;
    if (p == end && small_exponent && significant_digits <= 19 && significand <= (std::uint64_t{1} << 53) &&
        scale >= -22 && scale <= 22) {
        const auto exact = static_cast<double>(significand);
        const double magnitude = scale < 0 ? exact / kPowersOfTen[-scale] : exact * kPowersOfTen[scale];
        value = negative ? -magnitude : magnitude;
        return true;
    }
    return read_decimal(std::string_view(begin, static_cast<std::size_t>(end - begin)), value) == std::errc();
}

}  // namespace lib_utils::json::detail
