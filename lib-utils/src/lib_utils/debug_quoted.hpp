#pragma once
// The debug form of a text, the one way every library quotes a text for error texts,
// log records, notices, debug forms of records and the application-storage notation.
//
// The text stands in double quotes; \" \\ \n \r \t \0 are escaped by name and every
// character that is not printable on its own is written \u{hex} (lower-case hex, no
// leading zeros):
//   - control characters (C0, DEL and C1), format characters (soft hyphen, isolation
//     and direction marks, zero-width characters), separators other than the blank
//     (no-break and typographic spaces, line and paragraph separators), private-use
//     characters and the noncharacters;
//   - characters that extend the one before them (combining marks, variation
//     selectors: the Unicode property Grapheme_Extend), wherever they stand.
// Everything else, letters, marks that stand on their own, symbols and emoji
// included, is written as it is. Unassigned code points are written as they are too:
// which ones are unassigned depends on the Unicode version.
//
// The notation's reader accepts every escape written here, so a quoted text reads
// back exactly.
//
// Invalid UTF-8: texts are expected to be UTF-8 (JSON texts always are, and file
// names reach the file loader's texts only when they are). Any byte run that is not
// is written as U+FFFD, as `lib_utils::lossy_utf8` repairs it, so the result is always
// valid UTF-8. Writers that must not lose data refuse such texts before quoting (the
// notation writer does).

#include <string>
#include <string_view>

namespace lib_utils {

// `text` in its debug form, e.g. "\"plan \\\"B\\\"\\n\"" for the text `plan "B"` and a
// line feed.
std::string debug_quoted(std::string_view text);

// Appends `debug_quoted(text)` to `out`.
void append_debug_quoted(std::string& out, std::string_view text);

// Whether the debug form writes `c` as \u{hex} (false for the characters escaped by
// name, such as \n, and for `"` and `\`).
bool debug_escapes_as_code_point(char32_t c);

}  // namespace lib_utils
