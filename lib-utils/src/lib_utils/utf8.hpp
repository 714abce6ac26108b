#pragma once
// UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF):
// validation, decoding, encoding and the lossy repair of bytes that are not UTF-8.
//
// Bytes that are not valid UTF-8 are handled the same way everywhere: each maximal
// run that does not form a character (a byte that can begin no sequence, or the
// bytes that begin a sequence before it breaks off) stands for one U+FFFD, as the
// Unicode standard recommends (and as a lossy conversion to text does elsewhere).

#include <cstddef>
#include <string>
#include <string_view>

namespace lib_utils {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

bool is_valid_utf8(std::string_view text);

// The length of the longest valid UTF-8 prefix of `text` (equal to its size when
// the whole text is valid).
std::size_t valid_utf8_prefix(std::string_view text);

// Decodes the character at `offset` (which must be inside `text`) and moves `offset`
// past it. Where the bytes are not valid UTF-8 it gives U+FFFD and moves past the
// maximal run standing for it.
char32_t next_code_point(std::string_view text, std::size_t& offset);

// Appends the UTF-8 form of `code_point`; a surrogate or a value above U+10FFFF is
// written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// The text with every maximal run of bytes that is not valid UTF-8 replaced by one
// U+FFFD (the text itself when it is valid).
std::string lossy_utf8(std::string_view text);

}  // namespace lib_utils
