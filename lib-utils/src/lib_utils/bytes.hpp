#pragma once
// Byte buffers: an owned buffer, and a shared immutable one that copies of a value
// (an SVG drawing, an embedded icon) refer to without copying the bytes.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace lib_utils {

using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

inline SharedBytes share_bytes(Bytes bytes) {
    return std::make_shared<const Bytes>(std::move(bytes));
}

inline std::span<const std::uint8_t> as_span(const SharedBytes& bytes) {
    if (!bytes) return {};
    return {bytes->data(), bytes->size()};
}

}  // namespace lib_utils
