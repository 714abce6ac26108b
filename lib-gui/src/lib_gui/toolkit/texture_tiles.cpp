#include "lib_gui/toolkit/texture_tiles.hpp"

#include <cmath>

namespace lib_gui {
namespace {

// One tile's extent along one axis: the pixels it shows, and those its texture holds.
struct TileSpan {
    std::uint32_t shown_begin = 0;
    std::uint32_t shown_end = 0;
    std::uint32_t texture_begin = 0;
    std::uint32_t texture_end = 0;
};

// The spans of an axis `length` pixels long, textures at most `max_side` long, as even
// as they can be: the first and last tiles have a neighbour on one side (one pixel more in
// the texture), the others on both. The pixels left over by an even cut go to the first
// and last tiles first, which have room for them.
std::vector<TileSpan> texture_tile_spans(std::uint32_t length, std::uint32_t max_side) {
    if (length <= max_side) return {TileSpan{0, length, 0, length}};
    if (max_side < 3) return {};
    // n tiles show at most n × (max_side - 2) + 2 pixels.
    const std::uint32_t count = (length - 2 + (max_side - 2) - 1) / (max_side - 2);
    const std::uint32_t even = length / count;
    const std::uint32_t left_over = length % count;
    std::vector<TileSpan> spans;
    spans.reserve(count);
    std::uint32_t begin = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The order in which tiles take a left-over pixel: first, last, then the others.
        const std::uint32_t rank = i == 0 ? 0 : i == count - 1 ? 1 : i + 1;
        const std::uint32_t end = begin + even + (rank < left_over ? 1 : 0);
        spans.push_back(TileSpan{begin, end, i == 0 ? 0 : begin - 1, i == count - 1 ? end : end + 1});
        begin = end;
    }
    return spans;
}

// The point `pixel` pixels along an image `pixels` long drawn from `from` to `to`.
float texture_tile_edge(float from, float to, std::uint32_t pixel, std::uint32_t pixels) {
    return std::lerp(from, to, static_cast<float>(pixel) / static_cast<float>(pixels));
}

}  // namespace

std::vector<TextureTile> texture_tiles(std::uint32_t width, std::uint32_t height, std::uint32_t max_side) {
    if (width == 0 || height == 0) return {};
    const std::vector<TileSpan> columns = texture_tile_spans(width, max_side);
    const std::vector<TileSpan> rows = texture_tile_spans(height, max_side);
    std::vector<TextureTile> tiles;
    tiles.reserve(columns.size() * rows.size());
    for (const TileSpan& row : rows) {
        for (const TileSpan& column : columns) {
            tiles.push_back(TextureTile{
                PixelRect{column.shown_begin, row.shown_begin, column.shown_end - column.shown_begin,
                          row.shown_end - row.shown_begin},
                PixelRect{column.texture_begin, row.texture_begin, column.texture_end - column.texture_begin,
                          row.texture_end - row.texture_begin},
            });
        }
    }
    return tiles;
}

TileQuad tile_quad(const TextureTile& tile, std::uint32_t width, std::uint32_t height, const lib_geometry::Rect& rect) {
    const PixelRect& shown = tile.shown;
    const PixelRect& texture = tile.texture;
    const auto fraction = [](std::uint32_t offset, std::uint32_t length) {
        return static_cast<float>(offset) / static_cast<float>(length);
    };
    return TileQuad{
        lib_geometry::Rect{{texture_tile_edge(rect.min.x, rect.max.x, shown.x, width),
                            texture_tile_edge(rect.min.y, rect.max.y, shown.y, height)},
                           {texture_tile_edge(rect.min.x, rect.max.x, shown.x + shown.width, width),
                            texture_tile_edge(rect.min.y, rect.max.y, shown.y + shown.height, height)}},
        lib_geometry::Rect{{fraction(shown.x - texture.x, texture.width), fraction(shown.y - texture.y, texture.height)},
                           {fraction(shown.x + shown.width - texture.x, texture.width),
                            fraction(shown.y + shown.height - texture.y, texture.height)}},
    };
}

}  // namespace lib_gui
