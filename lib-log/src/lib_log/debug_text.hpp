#pragma once
// Small text helpers shared by the loggers and notices.

#include <string>
#include <string_view>

namespace lib_log::debug_text {

// The text in double quotes with backslash escapes: \" \\ \n \r \t \0, other control
// characters as \u{hex}. Bytes that are not valid UTF-8 become U+FFFD.
std::string quoted(std::string_view text);

// Appends `quoted(text)` to `out`.
void append_quoted(std::string& out, std::string_view text);

bool is_valid_utf8(std::string_view text);

}  // namespace lib_log::debug_text
