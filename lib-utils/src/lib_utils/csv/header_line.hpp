#pragma once
// Where the header of a CSV file made by a spreadsheet stands, and its delimiter.
//
// Spreadsheets may leave empty rows above a table: blank lines, lines of blanks, lines
// of delimiters alone (";;;;") and, with quoting on, rows of quoted empty cells
// ("","",""). The header is the first line that holds anything else, and its most
// frequent delimiter (`most_frequent_delimiter`) is the file's. Whoever reads the
// header (the row reader with `ReaderOptions::detect_delimiter`, a file's recognition by
// its first row) reads this one line, so all agree on it.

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

// The first line of `text` that starts a record with something in it. Passed over are
// lines of white space (the Unicode White_Space characters) and the four delimiters ",",
// ";", TAB and "|" alone, and records whose every field is empty when read as the row
// reader reads them with `trim` and the line's delimiter (quoted blanks: a quoted field
// may run over line breaks, and the record is passed over whole). A record the reader
// cannot read is something, one of more than `max_fields` fields (0: any number)
// included, so that passing over a row takes no more memory than reading it would. A
// byte-order mark is the caller's to take off.
[[nodiscard]] HeaderLine header_line(std::string_view text, std::size_t max_fields = 0);

}  // namespace lib_utils::csv
