#pragma once
// Caps that keep untrusted image data (imported files, images inside project files)
// from exhausting memory. They comfortably allow what the planner produces: an
// imported 12000 × 6000 drawing before it is shrunk (72 M pixels), a stored
// 8000 × 8000 RGBA drawing (64 M pixels, a 256 MB BMP entry) and its 16-bit form
// (512 MB of pixels).

#include <cstdint>

namespace lib_utils::image {

// The longest side an imported drawing keeps; larger imports are shrunk to it.
inline constexpr std::uint32_t kMaxDrawingSide = 8000;

// Decoded images: at most this many pixels (2^28, e.g. an A0 scan at 300 dpi) ...
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 28;
// ... and no pixel buffer above 512 MiB. Both are checked from the file's header
// before anything is decoded.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{512} << 20;

// The uncompressed content of one stored-image archive entry (an SVG document or an
// encoded raster image): at most 512 MiB, checked against the entry's stated size
// and again while it is inflated.
inline constexpr std::uint64_t kMaxStoredEntryBytes = std::uint64_t{512} << 20;

// SVG documents handed to the rasteriser: at most 512 MiB of text, and an output of
// at most kMaxSvgRasterPixels pixels (2^27: 512 MiB of RGBA) and 32767 pixels a side
// (the cairo surface limit).
inline constexpr std::uint64_t kMaxSvgBytes = std::uint64_t{512} << 20;
inline constexpr std::uint64_t kMaxSvgRasterPixels = std::uint64_t{1} << 27;
inline constexpr std::uint32_t kMaxSvgRasterSide = 32767;

}  // namespace lib_utils::image
