#pragma once
// Small text helpers shared by the libraries (UTF-8 texts; see lib_utils/utf8.hpp
// for decoding and lib_utils/debug_quoted.hpp for the debug form of a text).

#include <span>
#include <string>
#include <string_view>

namespace lib_utils::text {

// The text with A-Z turned into a-z (ascii_upper: a-z into A-Z); every other byte
// unchanged, whatever the C locale, so UTF-8 texts stay intact.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

// The parts with the separator between each two of them (an empty part keeps its place).
std::string joined(std::span<const std::string> parts, std::string_view separator);

namespace detail {
// The value of each byte as a hexadecimal digit, -1 for the others: a table lookup
// instead of comparisons, since UUID texts (every key of a project file) are read
// digit by digit and mixed digits and letters defeat branch prediction.
struct HexDigitTable {
    signed char value[256];
    constexpr HexDigitTable() : value{} {
        for (int c = 0; c < 256; ++c) {
            value[c] = c >= '0' && c <= '9'   ? static_cast<signed char>(c - '0')
                       : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                                              : static_cast<signed char>(-1);
        }
    }
};
inline constexpr HexDigitTable kHexDigits;
}  // namespace detail

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int hex_digit_value(char c) { return detail::kHexDigits.value[static_cast<unsigned char>(c)]; }

// Whether the character has the Unicode property White_Space (the ASCII blanks, tab,
// line feed, vertical tab, form feed, carriage return, U+0085, the no-break and the
// typographic spaces, the line and paragraph separators, ...).
bool is_white_space(char32_t c);

// The text without leading and trailing white space (as `is_white_space`); bytes that
// are not valid UTF-8 are never trimmed.
std::string_view trim_white_space(std::string_view text);

}  // namespace lib_utils::text
