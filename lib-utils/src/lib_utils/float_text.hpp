#pragma once
// The shortest text of a floating-point number that reads back to the same value.
//
// Layout: whole numbers keep
// ".0" (1.0, 2500.0); plain decimals while the number has at most 16 integer digits
// (13 for 32-bit floats) and, below 1, at most 4 leading zeros after the point (5 for
// 32-bit floats); exponent form beyond that, without "+" and without leading zeros in
// the exponent: 1e21, 1.5e300, 1e-7, 1.2e-10. A 32-bit float is written with the digits
// of the 32-bit value (0.1f gives "0.1", 6.2831855f gives "6.2831855").
// Zero is "0.0" or "-0.0". Callers handle NaN and infinities themselves.

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace lib_utils {

// Room that every call below needs at `out`.
inline constexpr std::size_t kFloatTextCapacity = 32;

// Writes the text of a finite value at `out` and returns its length.
std::size_t write_shortest(float value, char* out);
std::size_t write_shortest(double value, char* out);

std::string shortest_text(float value);
std::string shortest_text(double value);

// The plain decimal text of a number as messages show it: the same shortest round-trip
// digits, never an exponent, no ".0" on whole numbers (7.0f gives "7", 1e-7f gives
// "0.0000001", 1e30f gives "1" and thirty zeros); "-0" for negative zero, "NaN",
// "inf" and "-inf" for the values that have no digits.
std::string plain_text(float value);
std::string plain_text(double value);

// Reads a whole decimal number text, `[-]digits[.digits][(e|E)[+|-]digits]`, as the
// nearest double. A non-zero value too small for a double reads as zero of its sign
// (as does any number whose digits are all zero, whatever its exponent). Returns
// `std::errc::result_out_of_range` for a value too large for a double and
// `std::errc::invalid_argument` for a text of another shape; `value` is then unchanged.
std::errc read_decimal(std::string_view text, double& value);

}  // namespace lib_utils
