#pragma once
// The UTF-8 byte-order mark in front of exported text, when the user asked for it.

#include <cstdint>
#include <string>
#include <vector>

namespace lib_utils {

// The bytes with EF BB BF in front when `include_bom` is set and they don't
// already begin with it; otherwise unchanged.
std::vector<std::uint8_t> with_optional_utf8_bom(std::vector<std::uint8_t> bytes, bool include_bom);
std::string with_optional_utf8_bom(std::string bytes, bool include_bom);

}  // namespace lib_utils
