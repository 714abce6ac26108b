#pragma once
// Compressed drawings (".svgz"): gzip data inflated with zlib, the cap counted as the
// content comes, so that a small file claiming much costs no more than the cap.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/limits.hpp"

namespace lib_utils::image {

// Whether the data starts with the gzip signature 1F 8B.
bool is_gzip(std::span<const std::uint8_t> data);

// The most content one piece of `inflate_gzip_pieces` carries.
inline constexpr std::size_t kGzipPieceBytes = std::size_t{1} << 16;

// Deflate cannot inflate more than this many bytes for each byte of its data.
inline constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Why inflating stopped before the end of the content.
enum class InflateFault : std::uint8_t {
    Damaged,   // not gzip data, damaged or cut short; `detail` says how
    TooLarge,  // the content passes the cap
};
struct InflateStop {
    InflateFault fault = InflateFault::Damaged;
    std::string detail;
};

// The content of gzip data (several members one after another are joined; zero bytes
// after a member end the data) handed to `take` piece by piece, in order, never more
// than `max_bytes` in all. Inflating stops as soon as the content would pass
// `max_bytes`, before the piece that passes it is handed on. Data whose last member
// states a length (its last four bytes) beyond `max_bytes`, one that deflate can reach
// from the data's size, is refused before anything is inflated: it is that large or
// damaged.
Expected<void, InflateStop> inflate_gzip_pieces(std::span<const std::uint8_t> data, std::uint64_t max_bytes,
                                                const std::function<void(std::span<const std::uint8_t>)>& take);

// The whole content, at most `max_bytes`, inflated as `inflate_gzip_pieces` does, into
// one buffer that is never grown: sized by the stated length, or, when the content is
// longer than that (several members, a lying trailer), counted to its end first and
// inflated again into a buffer of its length. Content past the cap is refused after a
// single pass that keeps none of it.
Expected<Bytes, InflateStop> inflate_gzip_content(std::span<const std::uint8_t> data, std::uint64_t max_bytes);

// The same content with the failures in words: "the compressed drawing is damaged:
// {how}", "the compressed drawing inflates beyond {} bytes"; at most kMaxSvgBytes
// unless the caller asks for less.
Result<Bytes> inflate_gzip(std::span<const std::uint8_t> data, std::uint64_t max_bytes = kMaxSvgBytes);

}  // namespace lib_utils::image
