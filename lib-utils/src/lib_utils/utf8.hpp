#pragma once
// UTF-8 validation (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).

#include <cstddef>
#include <string_view>

namespace lib_utils {

bool is_valid_utf8(std::string_view text);

// The length of the longest valid UTF-8 prefix of `text` (equal to its size when
// the whole text is valid).
std::size_t valid_utf8_prefix(std::string_view text);

}  // namespace lib_utils
