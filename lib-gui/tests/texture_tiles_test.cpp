#include "lib_gui/toolkit/texture_tiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace texture_tiles_test {

using lib_geometry::Rect;
using lib_gui::PixelRect;
using lib_gui::TextureTile;
using lib_gui::texture_tiles;
using lib_gui::tile_quad;

// Every pixel is shown by exactly one tile; each texture is its tile's pixels with one
// row or column more on each side that has a neighbour, and at most `max_side` a side.
void expect_tiles_cover_the_image(std::uint32_t width, std::uint32_t height, std::uint32_t max_side,
                                  const std::vector<TextureTile>& tiles) {
    std::vector<int> shown(std::size_t{width} * height);
    for (const TextureTile& tile : tiles) {
        const PixelRect& s = tile.shown;
        const PixelRect& t = tile.texture;
        ASSERT_GT(s.width, 0u);
        ASSERT_GT(s.height, 0u);
        ASSERT_LE(s.x + s.width, width);
        ASSERT_LE(s.y + s.height, height);
        for (std::uint32_t y = s.y; y < s.y + s.height; ++y) {
            for (std::uint32_t x = s.x; x < s.x + s.width; ++x) ++shown[std::size_t{y} * width + x];
        }
        const PixelRect want{s.x == 0 ? 0 : s.x - 1, s.y == 0 ? 0 : s.y - 1,
                             s.width + (s.x == 0 ? 0 : 1) + (s.x + s.width == width ? 0 : 1),
                             s.height + (s.y == 0 ? 0 : 1) + (s.y + s.height == height ? 0 : 1)};
        EXPECT_EQ(t, want) << "tile at " << s.x << ", " << s.y;
        EXPECT_LE(t.width, max_side);
        EXPECT_LE(t.height, max_side);
    }
    EXPECT_TRUE(std::ranges::all_of(shown, [](int n) { return n == 1; }));
}

TEST(TextureTiles, CutAtWholePixelsEvenlyWithOneNeighbourPixelAround) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t max_side;
        std::vector<std::uint32_t> column_widths;  // of the pixels shown, left to right
        std::vector<std::uint32_t> row_heights;    // top to bottom
    };
    const Case cases[] = {
        {10, 7, 64, {10}, {7}},                       // fits: one tile, the whole image
        {64, 64, 64, {64}, {64}},                     // exactly the largest side
        {65, 1, 64, {33, 32}, {1}},                   // one pixel over: two tiles
        {126, 5, 64, {63, 63}, {5}},                  // two tiles, each texture 64 wide
        {127, 5, 64, {43, 42, 42}, {5}},              // one pixel more takes a third tile
        {10, 10, 3, {2, 1, 1, 1, 1, 1, 1, 2}, {2, 1, 1, 1, 1, 1, 1, 2}},  // the smallest side that cuts
        {8000, 6000, 2048, {2000, 2000, 2000, 2000}, {2000, 2000, 2000}},
        {4096, 1400, 2048, {1366, 1365, 1365}, {1400}},
        {8001, 3, 2048, {2001, 2000, 2000, 2000}, {3}},
        {8003, 3, 2048, {2001, 2001, 2000, 2001}, {3}},  // left-over pixels: first, last, then the others
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at most " << c.max_side);
        const auto tiles = texture_tiles(c.width, c.height, c.max_side);
        ASSERT_EQ(tiles.size(), c.column_widths.size() * c.row_heights.size());
        expect_tiles_cover_the_image(c.width, c.height, c.max_side, tiles);
        // Row by row from the top left.
        std::vector<std::uint32_t> widths;
        std::vector<std::uint32_t> heights;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            if (i < c.column_widths.size()) widths.push_back(tiles[i].shown.width);
            if (i % c.column_widths.size() == 0) heights.push_back(tiles[i].shown.height);
        }
        EXPECT_EQ(widths, c.column_widths);
        EXPECT_EQ(heights, c.row_heights);
    }
    // A large range of lengths, each cut with as few tiles as fit.
    for (std::uint32_t max_side : {3u, 4u, 7u, 64u}) {
        for (std::uint32_t length = 1; length < 400; ++length) {
            SCOPED_TRACE(testing::Message() << length << " at most " << max_side);
            const auto tiles = texture_tiles(length, 1, max_side);
            expect_tiles_cover_the_image(length, 1, max_side, tiles);
            // One tile fewer could not show them all (the first and last show up to
            // max_side - 1 pixels, the others max_side - 2).
            if (tiles.size() > 1) {
                EXPECT_LT((tiles.size() - 1) * (max_side - 2) + 2, length);
            }
        }
    }
}

TEST(TextureTiles, NoneForAnEmptyImageOrAnUncuttableSide) {
    EXPECT_TRUE(texture_tiles(0, 10, 64).empty());
    EXPECT_TRUE(texture_tiles(10, 0, 64).empty());
    EXPECT_TRUE(texture_tiles(3, 1, 2).empty());
    EXPECT_EQ(texture_tiles(2, 2, 2).size(), 1u);  // fits as it is
}

TEST(TextureTiles, QuadsMeetExactlyAndSampleTheImageWhereTheWholeTextureWould) {
    const Rect rects[] = {
        Rect{{0.0f, 0.0f}, {1000.0f, 700.0f}},
        Rect{{13.7f, -4.2f}, {913.1f, 611.9f}},   // neither whole points nor the image's size
        Rect{{-5000.3f, 120.25f}, {19000.6f, 140.5f}},  // far larger than the image
    };
    for (const Rect& rect : rects) {
        for (const auto& [width, height, max_side] : {std::tuple{10u, 7u, 64u}, std::tuple{300u, 200u, 64u},
                                                     std::tuple{8000u, 6000u, 2048u}, std::tuple{10u, 10u, 3u}}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height << " at most " << max_side << " over "
                                            << rect.min.x << ", " << rect.min.y);
            const auto tiles = texture_tiles(width, height, max_side);
            if (tiles.size() == 1) {
                // One texture: drawn exactly as the image always was.
                EXPECT_EQ(tile_quad(tiles[0], width, height, rect), (lib_gui::TileQuad{rect, Rect{{0, 0}, {1, 1}}}));
            }
            for (const TextureTile& tile : tiles) {
                const auto quad = tile_quad(tile, width, height, rect);
                // The quad's corners are the tile's pixel edges on the whole image's rectangle...
                const auto image_x = [&](float x) { return (x - rect.min.x) / rect.width() * static_cast<float>(width); };
                const auto image_y = [&](float y) { return (y - rect.min.y) / rect.height() * static_cast<float>(height); };
                const float tolerance = 1e-3f * static_cast<float>(std::max(width, height)) / 100.0f;
                EXPECT_NEAR(image_x(quad.rect.min.x), tile.shown.x, tolerance);
                EXPECT_NEAR(image_x(quad.rect.max.x), tile.shown.x + tile.shown.width, tolerance);
                EXPECT_NEAR(image_y(quad.rect.min.y), tile.shown.y, tolerance);
                EXPECT_NEAR(image_y(quad.rect.max.y), tile.shown.y + tile.shown.height, tolerance);
                // ...and the texture coordinates there name the same pixel edges in the tile's texture.
                EXPECT_NEAR(quad.uv.min.x * tile.texture.width + tile.texture.x, tile.shown.x, 1e-3);
                EXPECT_NEAR(quad.uv.max.x * tile.texture.width + tile.texture.x, tile.shown.x + tile.shown.width, 1e-3);
                EXPECT_NEAR(quad.uv.min.y * tile.texture.height + tile.texture.y, tile.shown.y, 1e-3);
                EXPECT_NEAR(quad.uv.max.y * tile.texture.height + tile.texture.y, tile.shown.y + tile.shown.height,
                            1e-3);
                // Edges on the image's border are the rectangle's own.
                if (tile.shown.x == 0) {
                    EXPECT_EQ(quad.rect.min.x, rect.min.x);
                }
                if (tile.shown.y == 0) {
                    EXPECT_EQ(quad.rect.min.y, rect.min.y);
                }
                if (tile.shown.x + tile.shown.width == width) {
                    EXPECT_EQ(quad.rect.max.x, rect.max.x);
                }
                if (tile.shown.y + tile.shown.height == height) {
                    EXPECT_EQ(quad.rect.max.y, rect.max.y);
                }
                // Neighbours share their edges to the bit: no gap, no overlap.
                for (const TextureTile& other : tiles) {
                    const auto next = tile_quad(other, width, height, rect);
                    if (other.shown.x == tile.shown.x + tile.shown.width && other.shown.y == tile.shown.y) {
                        EXPECT_EQ(next.rect.min.x, quad.rect.max.x);
                        EXPECT_EQ(next.rect.min.y, quad.rect.min.y);
                        EXPECT_EQ(next.rect.max.y, quad.rect.max.y);
                    }
                    if (other.shown.y == tile.shown.y + tile.shown.height && other.shown.x == tile.shown.x) {
                        EXPECT_EQ(next.rect.min.y, quad.rect.max.y);
                        EXPECT_EQ(next.rect.min.x, quad.rect.min.x);
                        EXPECT_EQ(next.rect.max.x, quad.rect.max.x);
                    }
                }
            }
        }
    }
}

}  // namespace texture_tiles_test
