#pragma once
// The bytes that can separate the fields of CSV text.

#include "lib_utils/error.hpp"

namespace lib_utils::csv {

inline constexpr char kQuote = '"';

// Succeeds for an ASCII byte other than the double quote, CR and LF; fails with
// "the byte 0x.. cannot separate CSV fields" otherwise (a byte past 0x7F would split
// UTF-8 characters, the others would change how the text reads back).
[[nodiscard]] Status check_delimiter(char delimiter);

}  // namespace lib_utils::csv
