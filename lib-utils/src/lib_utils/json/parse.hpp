#pragma once
// Reading JSON text into the document model (lib_utils/json/value.hpp).
//
// Strict JSON (RFC 8259): one value, white space around it only, no comments, no
// trailing commas, no NaN; strings must be valid UTF-8. Errors are worded
// "EOF while parsing an object", "expected `,` or `]`", "trailing
// characters", "invalid unicode code point", "recursion limit exceeded", ... and carry
// the position of the offending character.

#include <cstdint>
#include <span>
#include <string_view>

#include "lib_utils/json/value.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {

using stored::ReadError;
using stored::ReadResult;

// Arrays and objects may nest at most this deep; the next level is refused with
// "recursion limit exceeded".
inline constexpr std::uint32_t kMaxDepth = 127;

struct ParseOptions {
    // A caller may ask for less; more is taken as `kMaxDepth`, the most the writer
    // writes (and deeper documents would only cost stack).
    std::uint32_t max_depth = kMaxDepth;
};

ReadResult<Value> parse(std::string_view text, ParseOptions options = {});
// The same over a file's bytes.
inline ReadResult<Value> parse(std::span<const std::uint8_t> bytes, ParseOptions options = {}) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options);
}

}  // namespace lib_utils::json
