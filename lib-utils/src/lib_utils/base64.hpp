#pragma once
// Base64 text of bytes: the standard alphabet (A–Z, a–z, 0–9, "+", "/") with "="
// filling the last group to four characters, no line breaks.

#include <cstdint>
#include <span>
#include <string>

namespace lib_utils {

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace lib_utils
