#pragma once
// The debug notation of texts, shared by the loggers and notices.
//
// A text in debug notation stands in double quotes with backslash escapes, as the
// standard debug form of a string shows it: \" \\ \n \r \t \0, and \u{hex} for
// every character that is not printable on its own (control and format
// characters, separators other than the blank, private-use characters) or that
// extends the character before it (combining marks, variation selectors).

#include <string>
#include <string_view>

namespace lib_log::debug_text {

// The text in double quotes with backslash escapes. Bytes that are not valid
// UTF-8 are read as by `lossy_utf8`.
std::string quoted(std::string_view text);

// Appends `quoted(text)` to `out`.
void append_quoted(std::string& out, std::string_view text);

// The text with every maximal run of bytes that does not form valid UTF-8 (an
// invalid byte, or the start of a sequence cut short) replaced by one U+FFFD.
std::string lossy_utf8(std::string_view text);

}  // namespace lib_log::debug_text
