#pragma once
// Small UTF-8 text helpers of the localisation library.

#include <cstddef>
#include <string>
#include <string_view>

namespace lib_i18n::text_utils {

// The text without leading and trailing Unicode white space (White_Space property).
std::string_view trim_white_space(std::string_view text);

// Every occurrence of `from` replaced with `to` (`from` empty: the text unchanged).
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Decodes one code point at `offset` and advances it; malformed bytes decode as
// U+FFFD one byte at a time.
char32_t next_code_point(std::string_view text, std::size_t& offset);

void append_utf8(std::string& out, char32_t code_point);

// The text in lower case by the full Unicode case mapping of the root locale (one
// character may become several: "İ" becomes "i̇"; a final capital sigma becomes "ς").
std::string to_lowercase(std::string_view text);

}  // namespace lib_i18n::text_utils
