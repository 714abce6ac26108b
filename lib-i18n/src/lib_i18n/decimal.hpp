#pragma once
// Exact decimal texts of 64-bit floating-point numbers.
//
// `shortest_decimal` gives the decimal with the fewest significant digits that
// reads back as the same double, written out in full (never with an exponent):
// 1e22 is 10000000000000000000000, 0.1 + 0.2 is 0.30000000000000004. This is the
// digit string that regional formatting groups and separates; the plain text of a
// number (what the catalogue shows for a number used without FORMAT_NUMBER) is
// lib_utils::plain_text (lib_utils/float_text.hpp), which has the same digits.

#include <cstddef>
#include <string>

namespace lib_i18n::decimal {

struct DecimalText {
    bool negative = false;   // also for negative zero
    std::string whole;       // integer digits, no leading zeros ("0" for values below 1)
    std::string fraction;    // fraction digits, no trailing zeros

    bool operator==(const DecimalText&) const = default;
};

// The value must be finite.
DecimalText shortest_decimal(double value);

// Cuts the fraction to at most `max_fraction_digits` digits, taking the nearer
// value and on an exact tie the one whose last digit is even, then drops trailing
// zero fraction digits. The sign is kept (so -0.4 at no decimals is "-0").
void round_half_even(DecimalText& text, std::size_t max_fraction_digits);

}  // namespace lib_i18n::decimal
