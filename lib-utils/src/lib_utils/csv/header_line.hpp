#pragma once
// Where the header of a CSV file made by a spreadsheet stands, and its delimiter.
//
// Spreadsheets may leave empty rows above a table: blank lines, lines of blanks and
// lines of delimiters alone (";;;;"). The header is the first line that holds anything
// else, and its most frequent delimiter (`most_frequent_delimiter`) is the file's.
// Whoever reads the header (the row reader with `ReaderOptions::detect_delimiter`, a
// file's recognition by its first row) reads this one line, so all agree on it.

#include <cstddef>
#include <string_view>

namespace lib_utils::csv {

struct HeaderLine {
    // Where the line starts in the text; the text's size when no line holds anything.
    std::size_t offset = 0;
    // The physical line it stands on, 1-based (CR, LF and CRLF end a line).
    std::size_t line = 1;
    // The line without its end; empty when no line holds anything.
    std::string_view text;
    char delimiter = ',';
};

// The first line of `text` with a byte other than white space (the Unicode White_Space
// characters) and the four delimiters ",", ";", TAB and "|". A byte-order mark is the
// caller's to take off.
[[nodiscard]] HeaderLine header_line(std::string_view text);

}  // namespace lib_utils::csv
