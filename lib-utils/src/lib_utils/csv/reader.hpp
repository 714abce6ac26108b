#pragma once
// Reading CSV text record by record.
//
// The text is UTF-8, fields are separated by one delimiter byte and records end at
// CR, LF or CRLF. A field that begins with a double quote runs to the matching
// closing quote and may hold the delimiter, line breaks and quotes written twice
// (""), which stand for one quote; there is no other escape and no comment. A quote
// inside a field that does not begin with one is an ordinary character.
//
// Records are numbered 1, 2, 3, ... in the order read (the first record, usually the
// header, is row 1), whatever line breaks stand inside their quoted fields; a record
// also knows the physical line it starts on. A record that cannot be read carries its
// own error and keeps its row, and reading goes on with the next record:
// - "unterminated quoted field starting on line L": a quote that is never closed (it
//   takes the rest of the text, so no record follows);
// - "unexpected text after the closing quote of field F on line L": a closing quote
//   followed by something other than the delimiter or a record end;
// - "invalid UTF-8 in field F: the file must be saved as CSV UTF-8";
// - the error of `check_delimiter` for a delimiter that cannot be used; "the file is
//   UTF-16 text: save it as CSV UTF-8" for a text that starts with a UTF-16 byte-order
//   mark, or whose first KiB has the shape of UTF-16 (in more than half of its pairs of
//   bytes, one byte is zero and the other an ASCII character, always on the same side);
//   "the file is not a text file: save it as CSV UTF-8" for any other text with a zero
//   byte among its first KiB (these are the one and only record, row 1);
// - "the record has more than N fields" past `ReaderOptions::max_fields`.
//
// Fields are views: into the text itself where they need no unescaping, into the
// reader's own buffer otherwise. They stay valid until the next call of `next` and
// as long as the text lives.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/error.hpp"

namespace lib_utils::csv {

struct HeaderLine;

// Every option off is the strict form: each line end makes a record (an empty line is
// a record of one empty field), fields are taken as written and a byte-order mark is
// part of the first field.
struct ReaderOptions {
    char delimiter = ',';
    // Skip the UTF-8 byte-order mark EF BB BF at the very start of the text.
    bool skip_byte_order_mark = false;
    // Skip line ends where a record would begin: blank lines make no record and take no
    // row number. A line of blanks is not blank.
    bool skip_blank_lines = false;
    // Remove white space (the Unicode White_Space characters) from both ends of every
    // field, inside quotes too. Blanks (space, tab) may then also stand before an
    // opening quote and after a closing one.
    bool trim = false;
    // Skip records whose every field is empty (after trimming, with `trim`), such as the
    // rows of delimiters alone that spreadsheets write below their data: like blank
    // lines, they make no record and take no row number.
    bool skip_empty_records = false;
    // Take the delimiter from the text instead of `delimiter`: the first record is read
    // from the line `header_line` finds (after the byte-order mark, when it is skipped;
    // with `max_fields`) with that line's delimiter; the lines above it make no record and
    // take no row.
    bool detect_delimiter = false;
    // The most fields a record may have (0: any number). A record with more fails, and
    // its fields past the limit are read over without being kept: the memory a record
    // takes stays bounded whatever the text holds.
    std::size_t max_fields = 0;
};

using Fields = std::span<const std::string_view>;

struct Record {
    std::size_t row = 0;   // 1 for the first record of the text
    std::size_t line = 0;  // the physical line (1-based) the record starts on
    Result<Fields> fields;
};

class Reader {
public:
    explicit Reader(std::string_view text, ReaderOptions options = {});
    explicit Reader(std::span<const std::uint8_t> bytes, ReaderOptions options = {})
        : Reader(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options) {}

    // The next record, or nothing at the end of the text.
    [[nodiscard]] std::optional<Record> next();

    // The delimiter the text is read with (the detected one with `detect_delimiter`).
    [[nodiscard]] char delimiter() const { return options_.delimiter; }

private:
    // Reads records as the reader does (an empty one included), without looking at the
    // text as a whole first (header_line.hpp: whether a record above the header is empty).
    friend HeaderLine header_line(std::string_view text, std::size_t max_fields);
    struct Unchecked {};
    Reader(std::string_view text, ReaderOptions options, Unchecked);

    // The next record as written, an empty one included.
    std::optional<Record> read_record();
    // A field while its record is read: a range of the text, or of `unescaped_`.
    struct Span {
        std::size_t begin = 0;
        std::size_t size = 0;
        bool unescaped = false;
    };

    bool is_blank(char c) const { return (c == ' ' || c == '\t') && c != options_.delimiter; }
    void skip_line_ends();
    // Reads a quoted field whose opening quote is at pos_; false when it is never closed.
    bool read_quoted(Span& span);
    void read_unquoted(Span& span);
    // Counts the line breaks of text_[from, to) into line_.
    void count_lines(std::size_t from, std::size_t to);

    std::string_view text_;
    ReaderOptions options_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t row_ = 0;
    bool finished_ = false;
    std::optional<Error> setup_error_;
    std::vector<Span> spans_;
    std::vector<std::string_view> fields_;
    std::string unescaped_;
};

}  // namespace lib_utils::csv
