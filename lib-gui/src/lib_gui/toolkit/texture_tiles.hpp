#pragma once
// Tiles of an image too large for one texture, or too large to make in one frame.
//
// The image is cut at whole pixels into tiles whose textures are at most `max_side` a
// side, as few as will do and as even as they can be, row by row from the top left. Each tile draws its own pixels (`shown`); its texture holds them
// and, on every side where another tile goes on, one more row or column of that
// neighbour's pixels (`texture`). Drawn with linear filtering and clamped edges, a
// pixel near a tile's edge then blends the same pixels as it would in one texture of
// the whole image, so no seam shows between tiles at any scale.

#include <cstdint>
#include <vector>

#include "lib_geometry/types.hpp"

namespace lib_gui {

// A rectangle of an image's pixels (x to the right, y down from the top left).
struct PixelRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct TextureTile {
    PixelRect shown;    // the pixels the tile draws
    PixelRect texture;  // the pixels its texture holds: `shown` and one row or column of each neighbour
    bool operator==(const TextureTile&) const = default;
};

// The tiles of a `width` × `height` image whose textures are at most `max_side` a side:
// the whole image as one tile when it fits; none when the image is empty or does not
// fit and `max_side` is below 3 (no room for a pixel between two neighbours' columns).
std::vector<TextureTile> texture_tiles(std::uint32_t width, std::uint32_t height, std::uint32_t max_side);

// Where a tile goes when the whole `width` × `height` image is drawn stretched over
// `rect`: its quad and the texture coordinates of the quad's corners in its texture.
// The edges of neighbouring tiles' quads are the same numbers; the single tile of an
// image that fits is `rect` with the coordinates (0, 0) to (1, 1).
struct TileQuad {
    lib_geometry::Rect rect;
    lib_geometry::Rect uv;
    bool operator==(const TileQuad&) const = default;
};
TileQuad tile_quad(const TextureTile& tile, std::uint32_t width, std::uint32_t height, const lib_geometry::Rect& rect);

}  // namespace lib_gui
