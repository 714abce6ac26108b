#pragma once
// How a level viewport sends its drawing's texture up: tiles of at most
// `kDrawingTileSide` pixels a side (a graphics system may fill a new texture's storage
// when it makes it, in time with its size), one tile's texture made a frame, and at most
// `kDrawingUploadBandBytes` of the drawing's pixels sent a frame.

#include <cstddef>
#include <cstdint>

namespace lib_gui::plan::viewport {

// An 8000 × 6000 drawing is 48 tiles of at most 4 MiB. (Tiles of 2048 took up to 150 ms
// a frame under Mesa's software renderer on a loaded machine, those of 1024 up to 30 ms.)
inline constexpr std::uint32_t kDrawingTileSide = 1024;
// A tile of 8-bit RGB or RGBA pixels goes up in the frame that makes its texture.
inline constexpr std::size_t kDrawingUploadBandBytes = std::size_t{16} << 20;

}  // namespace lib_gui::plan::viewport
