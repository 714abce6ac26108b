#pragma once
// The Fluent catalogue parser.
//
// `parse` reads the whole text. An entry that fails to parse is kept as junk, its
// error is collected, and parsing goes on at the first line that can start an
// entry (a letter, "-" or "#" in the first column), from the line where the error
// was found on (never the entry's own first line), so one mistake never hides the
// rest of the catalogue. Patterns spread over indented lines are joined as the Fluent
// syntax defines: the common indentation of the continuation lines is removed,
// blank lines inside the pattern become line breaks, leading blank lines and
// trailing white space of the pattern are dropped.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib_i18n/fluent/ast.hpp"

namespace lib_i18n::fluent {

// Placeables inside placeables and calls inside call arguments nest at most this deep;
// an entry nested deeper is junk with the error code below.
inline constexpr std::size_t kMaxNesting = 127;
inline constexpr std::string_view kNestingErrorCode = "E0030";

struct ParserError {
    std::size_t line = 0;    // 1-based line of the error position
    std::size_t offset = 0;  // byte offset of the error position
    std::string code;        // "E0003" etc.
    std::string message;     // e.g. Expected token: "="

    bool operator==(const ParserError&) const = default;
};

struct ParseResult {
    Resource resource;
    std::vector<ParserError> errors;
};

ParseResult parse(std::string_view source);

// The errors as one listing: `[line 3: E0003 Expected token: "="; line 9: ...]`.
std::string describe(const std::vector<ParserError>& errors);

}  // namespace lib_i18n::fluent
