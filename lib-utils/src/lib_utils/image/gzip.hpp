#pragma once
// Compressed drawings (".svgz"): gzip data inflated with zlib.

#include <cstdint>
#include <span>

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/limits.hpp"

namespace lib_utils::image {

// Whether the data starts with the gzip signature 1F 8B.
bool is_gzip(std::span<const std::uint8_t> data);

// The inflated content, at most kMaxSvgBytes (limits.hpp) unless the caller asks for less of gzip data (several members one after another are joined).
// Inflating stops with an error as soon as the content would pass `max_bytes`; the
// buffer grows with the content, never by what the data claims. Errors: "the
// compressed drawing is damaged: {zlib's text}", "the compressed drawing inflates
// beyond {} bytes".
Result<Bytes> inflate_gzip(std::span<const std::uint8_t> data, std::uint64_t max_bytes = kMaxSvgBytes);

}  // namespace lib_utils::image
