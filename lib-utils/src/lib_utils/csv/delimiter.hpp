#pragma once
// The bytes that can separate the fields of CSV text.

#include <string_view>

#include "lib_utils/error.hpp"

namespace lib_utils::csv {

inline constexpr char kQuote = '"';
// The delimiters a file's own is found among, in the order that breaks ties.
inline constexpr std::string_view kCandidateDelimiters = ",;\t|";

// Succeeds for an ASCII byte other than the double quote, CR and LF; fails with
// "the byte 0x.. cannot separate CSV fields" otherwise (a byte past 0x7F would split
// UTF-8 characters, the others would change how the text reads back).
[[nodiscard]] Status check_delimiter(char delimiter);

// The delimiter a header line is written with: the one of ",", ";", TAB and "|" that
// stands most often in `line` outside quoted fields (ties go to the earlier of the four;
// none of them: ","). A field is quoted when it begins, after any spaces, with a double
// quote at the start of the line or after one of the four; it runs to the closing quote
// (a doubled quote inside is text). When a quote is left open on the line, every one
// of the four counts wherever it stands.
[[nodiscard]] char most_frequent_delimiter(std::string_view line);

}  // namespace lib_utils::csv
