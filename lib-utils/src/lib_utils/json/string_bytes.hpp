#pragma once
// Inside the JSON layer only: scanning string text eight bytes at a time.

#include <cstdint>

namespace lib_utils::json::detail {

// The high bit of each byte of `v` (eight bytes of text, the first in the low byte)
// that ends a plain run of a string: a quote, a backslash or a control character below
// 0x20. Exact for the lowest such byte, which is all that callers use.
inline std::uint64_t special_bytes(std::uint64_t v) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const std::uint64_t quote = v ^ (kOnes * '"');
    const std::uint64_t backslash = v ^ (kOnes * '\\');
    const std::uint64_t zero_quote = (quote - kOnes) & ~quote;
    const std::uint64_t zero_backslash = (backslash - kOnes) & ~backslash;
    const std::uint64_t control = (v - kOnes * 0x20) & ~v;
    return (zero_quote | zero_backslash | control) & kHigh;
}

}  // namespace lib_utils::json::detail
