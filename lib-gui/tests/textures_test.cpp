/*
 * Checks how images become textures through a registry: whole, in bands of rows, or cut into
 * tiles, with a byte budget for each step. Fake backends record live textures, written bands and
 * pixels in containers owned by the test, so the results can be compared with the source image. A
 * stepped upload is begun once and then continued until it is complete. The remaining tests cover
 * who frees a texture and when: explicit releases, the last handle, the registry's end, and work
 * done on another thread.
 */
#include "lib_gui/toolkit/textures.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <map>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include "lib_gui/testing/fake_texture_backend.hpp"

namespace textures_test {

using lib_gui::BandedUpload;
using lib_gui::TextureRegistry;
using lib_gui::test_help::FakeTextureBand;
using lib_gui::test_help::FakeTextureContent;
using lib_gui::test_help::FakeTextures;
using lib_utils::image::DynamicImage;
using lib_utils::image::PixelLayout;

namespace {

DynamicImage image(std::uint32_t w, std::uint32_t h, PixelLayout layout = PixelLayout::Rgba8) {
    return DynamicImage::blank(w, h, layout);
}

// Stepped uploads take their source as a shared pointer to a constant image. Several tests pass a
// temporary and keep no pointer of their own, although the pixels are still needed in later steps.
std::shared_ptr<const DynamicImage> shared(DynamicImage image) {
    return std::make_shared<const DynamicImage>(std::move(image));
}

// Sends bands until the upload is complete (at most `limit` of them).
void finish(TextureRegistry& registry, BandedUpload& upload, std::size_t budget, int limit = 100) {
    // The limit ends the loop if an upload stops making progress, and the check after it then
    // fails instead of the test hanging.
    for (int i = 0; i < limit && !upload.complete(); ++i) {
        auto sent = registry.continue_banded_upload(upload, budget);
        ASSERT_TRUE(sent) << sent.error().message;
    }
    ASSERT_TRUE(upload.complete());
}

// A backend that makes whole textures only (keeping their pixels when asked to).
class WholeTextures final : public lib_gui::TextureBackend {
public:
    // The containers are held by reference and pointer, so they must outlive the backend. The
    // tests therefore declare them before the registry that owns it. Without a pixel map only the
    // live ids are recorded.
    explicit WholeTextures(std::set<std::uint64_t>& live,
                           std::map<std::uint64_t, std::vector<std::uint8_t>>* pixels = nullptr)
        : live_(live), pixels_(pixels) {}
    // Ids count up from 1 and are not used again within one backend. The size is ignored, since
    // the tests compare the bytes alone.
    std::uint64_t create(std::uint32_t, std::uint32_t, std::span<const std::uint8_t> rgba) override {
        live_.insert(++next_);
        if (pixels_ != nullptr) (*pixels_)[next_].assign(rgba.begin(), rgba.end());
        return next_;
    }
    // Only the live set forgets the texture; its recorded pixels stay in the map.
    void destroy(std::uint64_t texture) override { live_.erase(texture); }
    std::uint32_t max_texture_size() const override { return 64; }

private:
    std::set<std::uint64_t>& live_;
    std::map<std::uint64_t, std::vector<std::uint8_t>>* pixels_;
    std::uint64_t next_ = 0;
};

}  // namespace

// Each case lists the bands it expects. A band holds as many whole rows as the budget pays for,
// but at least one, so even a budget of 0 finishes.
TEST(TextureRegistry, BandedUploadsWriteEveryRowOnceFromTheTop) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::size_t budget;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> bands;  // first row, rows
    };
    const Case cases[] = {
        {10, 7, 100, {{0, 2}, {2, 2}, {4, 2}, {6, 1}}},  // 40 bytes a row: two rows a band
        {10, 3, 10, {{0, 1}, {1, 1}, {2, 1}}},           // a budget below one row: a row a band
        {10, 3, 120, {{0, 3}}},                          // exactly the image
        {64, 64, 1 << 20, {{0, 64}}},
        {1, 1, 0, {{0, 1}}},
    };
    // 8-bit RGB rows go as they are (30 bytes a row of 10 pixels).
    const Case rgb_cases[] = {
        {10, 7, 100, {{0, 3}, {3, 3}, {6, 1}}},
    };
    // Spans let the two case arrays, which differ in length, go through the same loop. With a
    // budget of 100, a 10-pixel RGBA row of 40 bytes gives two rows a band and an RGB row of 30
    // bytes gives three.
    for (const auto& [layout, layout_cases] : {std::pair{PixelLayout::Rgba8, std::span<const Case>(cases)},
                                               std::pair{PixelLayout::Rgb8, std::span<const Case>(rgb_cases)}}) {
    const std::size_t pixel_bytes = layout == PixelLayout::Rgb8 ? 3 : 4;
    for (const Case& c : layout_cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", budget " << c.budget << ", "
                                        << lib_utils::image::layout_name(layout));
        // Both records are declared before the registry, because its backend still writes to them
        // while it is being destroyed.
        std::set<std::uint64_t> live;
        std::vector<FakeTextureBand> bands;
        auto registry = TextureRegistry::create(std::make_unique<FakeTextures>(live, 64, &bands));
        auto upload = registry->begin_banded_upload("drawing", shared(image(c.width, c.height, layout)));
        ASSERT_TRUE(upload) << upload.error().message;
        EXPECT_FALSE(upload->complete());
        EXPECT_EQ(live.size(), 1u);  // the texture exists from the start
        EXPECT_EQ(upload->texture().width(), c.width);
        finish(*registry, *upload, c.budget);
        std::vector<FakeTextureBand> want;
        for (const auto& [first, rows] : c.bands) {
            // The byte count shows which layout was sent: the last band of the 10 × 7 image is 1 *
            // 10 * 4 = 40 bytes as RGBA and 30 as RGB.
            want.push_back(
                FakeTextureBand{upload->texture().id().value, first, rows, std::size_t{rows} * c.width * pixel_bytes});
        }
        EXPECT_EQ(bands, want);
        EXPECT_EQ(upload->rows_done(), c.height);
        // Nothing more to send.
        EXPECT_TRUE(registry->continue_banded_upload(*upload, c.budget));
        // Continuing a complete upload succeeds and sends no further band, so a caller may step
        // once too often.
        EXPECT_EQ(bands.size(), want.size());
        EXPECT_EQ(registry->name(upload->texture().id()), "drawing");
        *upload = BandedUpload{};
        EXPECT_TRUE(live.empty());  // the handle was the texture's last owner
    }
    }
}

TEST(TextureRegistry, ABandedUploadEndsWhenItsTextureIsReleased) {
    std::set<std::uint64_t> live;
    std::vector<FakeTextureBand> bands;
    auto registry = TextureRegistry::create(std::make_unique<FakeTextures>(live, 64, &bands));
    auto upload = registry->begin_banded_upload("drawing", shared(image(8, 8)));
    ASSERT_TRUE(upload);
    // A row is 8 * 4 = 32 bytes, so this budget of 96 sends three of the eight rows and leaves the
    // upload unfinished.
    ASSERT_TRUE(registry->continue_banded_upload(*upload, 8 * 4 * 3));
    const lib_gui::TextureId id = upload->texture().id();
    EXPECT_TRUE(registry->contains(id));
    // Releasing by id frees the texture even though the upload still holds a handle to it. The
    // next step has to notice this and fail rather than write.
    registry->release(id);
    EXPECT_FALSE(registry->contains(id));
    auto refused = registry->continue_banded_upload(*upload, 8 * 4 * 3);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, fmt::format("The texture {} was released before its upload was complete", id.value));
    EXPECT_EQ(bands.size(), 1u);  // nothing written into a freed texture
    EXPECT_FALSE(upload->complete());

    // An upload handed to another registry's texture is refused as well.
    auto other = TextureRegistry::create(std::make_unique<FakeTextures>(live, 64, &bands));
    auto elsewhere = other->begin_banded_upload("drawing", shared(image(8, 8)));
    ASSERT_TRUE(elsewhere);
    // The texture is alive in `other`, but an upload can only be continued by the registry that
    // began it.
    EXPECT_FALSE(registry->continue_banded_upload(*elsewhere, 1024));
}

// Where rows cannot be sent as they are, beginning the upload does all the work: the grey image is
// converted first, and the second backend has no way to take bands. Callers see an upload that is
// complete from the start.
TEST(TextureRegistry, BandedUploadsOfOtherLayoutsOrBackendsGoWhole) {
    std::set<std::uint64_t> live;
    std::vector<FakeTextureBand> bands;
    auto registry = TextureRegistry::create(std::make_unique<FakeTextures>(live, 64, &bands));
    auto grey = registry->begin_banded_upload("grey", shared(image(4, 4, PixelLayout::L8)));
    ASSERT_TRUE(grey);
    EXPECT_TRUE(grey->complete());  // converted and uploaded at once
    EXPECT_TRUE(bands.empty());
    // The checks of a whole upload.
    auto too_big = registry->begin_banded_upload("big", shared(image(65, 2)));
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error().message, "The texture big (65 x 2) exceeds the largest texture size 64");
    EXPECT_FALSE(registry->begin_banded_upload("empty", shared(image(0, 2))));
    // Only the grey texture is live, so neither refused image left one behind.
    EXPECT_EQ(live.size(), 1u);

    std::set<std::uint64_t> whole_live;
    auto whole = TextureRegistry::create(std::make_unique<WholeTextures>(whole_live));
    auto upload = whole->begin_banded_upload("drawing", shared(image(8, 8)));
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->complete());
    EXPECT_EQ(whole_live.size(), 1u);
}

// An image whose every pixel differs from its neighbours: x, y and a mix of both.
std::shared_ptr<const DynamicImage> patterned(std::uint32_t w, std::uint32_t h, PixelLayout layout) {
    DynamicImage made = image(w, h, layout);
    const int channels = lib_utils::image::bytes_per_pixel(layout);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) {
                // Channel 1 of pixel (1, 2) is 7 + 26 + 101 = 134. The cast wraps larger sums at
                // 256. One step right adds 7 and one step down adds 13, so a tile shifted by one
                // pixel does not match.
                made.pixels[(std::size_t{y} * w + x) * channels + c] = static_cast<std::uint8_t>(x * 7 + y * 13 + c * 101);
            }
        }
    }
    return shared(std::move(made));
}

// The RGBA pixels of `rect` of an 8-bit image.
std::vector<std::uint8_t> rgba_of(const DynamicImage& image, lib_gui::PixelRect rect) {
    const DynamicImage rgba = lib_utils::image::to_rgba8(image);
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = rect.y; y < rect.y + rect.height; ++y) {
        // The rectangle must lie inside the image, as nothing here clips it. Each row starts (y *
        // width + x) * 4 bytes in, and its pixels are appended without gaps, the way a tile's own
        // texture stores them.
        const auto* row = rgba.pixels.data() + (std::size_t{y} * rgba.width + rect.x) * 4;
        pixels.insert(pixels.end(), row, row + std::size_t{rect.width} * 4);
    }
    return pixels;
}

// Steps a tiled upload until complete, checking that each step makes at most one
// texture; gives the number of steps.
int finish_tiled(TextureRegistry& registry, lib_gui::TiledUpload& upload, std::size_t budget,
                 const std::map<std::uint64_t, FakeTextureContent>& contents) {
    int steps = 0;
    for (; steps < 1000 && !upload.complete(); ++steps) {
        // The size before the step is what the at-most-one check compares with. The map must hold
        // this upload's textures only, because tiles_made is compared with its whole size.
        const std::size_t made = contents.size();
        auto sent = registry.continue_tiled_upload(upload, budget);
        // A fatal assertion cannot be used in a function that returns a value, so a failed step is
        // reported here and the loop is left by hand.
        EXPECT_TRUE(sent) << sent.error().message;
        if (!sent) break;
        EXPECT_LE(contents.size(), made + 1);
        EXPECT_EQ(upload.tiles_made(), contents.size());
    }
    EXPECT_TRUE(upload.complete());
    return steps;
}

// Runs each case in three layouts and checks the plan, the number of steps, the pixels of each
// tile, the names and the ownership.
TEST(TextureRegistry, TiledUploadsMakeATileAStepAndHoldEveryPixel) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t max_tile_side;
        std::size_t budget;
        std::size_t tiles;
        int steps;
    };
    // Steps of 0 means the count depends on the layout and is only computed. For 40 pixels at side
    // 16, an end tile shows at most 15 and a middle one 14: two tiles reach 30, three reach 44, so
    // three are needed.
    const Case cases[] = {
        {10, 7, 64, 1 << 20, 1, 1},     // fits: one texture, made and filled in one step
        {40, 40, 16, 1 << 20, 9, 9},     // 3 × 3 tiles, each filled in the step that makes it
        {40, 30, 16, 16 * 4 * 5, 6, 0},  // 3 × 2 tiles in bands of rows (steps counted below)
        {100, 3, 64, 0, 2, 6},          // a row a step
        {50, 50, 2048, 1 << 20, 1, 1},  // the backend's largest size (64) is above this image
        {200, 5, 2048, 1 << 20, 4, 4},  // ... and below this one: tiles of at most 64
    };
    for (const PixelLayout layout : {PixelLayout::Rgba8, PixelLayout::Rgb8, PixelLayout::L8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", tiles " << c.max_tile_side
                                            << ", budget " << c.budget << ", " << lib_utils::image::layout_name(layout));
            std::set<std::uint64_t> live;
            std::map<std::uint64_t, FakeTextureContent> contents;
            auto registry = TextureRegistry::create(std::make_unique<FakeTextures>(live, 64, nullptr, &contents));
            const auto source = patterned(c.width, c.height, layout);
            auto upload = registry->begin_tiled_upload("drawing", source, c.max_tile_side);
            ASSERT_TRUE(upload) << upload.error().message;
            EXPECT_TRUE(live.empty());  // nothing made before the first step
            EXPECT_FALSE(upload->complete());
            // The side used is the smaller of the caller's and the backend's 64. The plan is
            // complete before any texture exists.
            const std::vector<lib_gui::TextureTile> tiles =
                lib_gui::texture_tiles(c.width, c.height, std::min(c.max_tile_side, 64u));
            EXPECT_EQ(upload->texture().tiles, tiles);
            ASSERT_EQ(tiles.size(), c.tiles);
            const int steps = finish_tiled(*registry, *upload, c.budget, contents);
            // Each tile's rows in bands of the budget (at least a row), its first band in the
            // step that makes it.
            int want_steps = 0;
            // These are the bytes sent for each pixel, not those of the source: an L8 image is
            // converted and goes up as four.
            const std::size_t pixel_bytes = layout == PixelLayout::Rgba8 ? 4 : layout == PixelLayout::Rgb8 ? 3 : 4;
            for (const auto& tile : tiles) {
                // With a budget of 320, a tile 15 pixels wide takes 320 / 60 = 5 rows a step as
                // RGBA, so its 16 rows need (16 + 4) / 5 = 4 steps. As RGB it takes 320 / 45 = 7
                // rows a step and needs 3.
                const std::size_t rows = std::max<std::size_t>(1, c.budget / (tile.texture.width * pixel_bytes));
                want_steps += static_cast<int>((tile.texture.height + rows - 1) / rows);
            }
            if (c.steps != 0) {
                EXPECT_EQ(want_steps, c.steps);
            }
            EXPECT_EQ(steps, want_steps);

            // This refers into the upload, so it must not be used once the upload is reset below.
            const lib_gui::TiledTexture& done = upload->texture();
            EXPECT_EQ(done.width, c.width);
            EXPECT_EQ(done.height, c.height);
            ASSERT_EQ(done.textures.size(), tiles.size());
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "tile " << i);
                const FakeTextureContent& content = contents.at(done.textures[i].id().value);
                EXPECT_EQ(content.width, tiles[i].texture.width);
                EXPECT_EQ(content.height, tiles[i].texture.height);
                EXPECT_EQ(done.textures[i].width(), tiles[i].texture.width);
                // The comparison uses the texture rectangle, not the shown one, so the extra
                // neighbour pixels along the cuts are checked too.
                EXPECT_TRUE(content.rgba == rgba_of(*source, tiles[i].texture));
                // Each row is written exactly once, so bands neither overlap nor leave a row out.
                EXPECT_TRUE(std::ranges::all_of(content.row_writes, [](int n) { return n == 1; }));
                // A single tile keeps the plain name, while several are numbered from 1.
                EXPECT_EQ(registry->name(done.textures[i].id()),
                          tiles.size() == 1 ? std::string("drawing") : fmt::format("drawing tile {}", i + 1));
            }
            // Nothing more to do.
            EXPECT_TRUE(registry->continue_tiled_upload(*upload, c.budget));
            EXPECT_EQ(contents.size(), tiles.size());
            // The tiled texture owns its textures.
            lib_gui::TiledTexture kept = upload->texture();
            *upload = lib_gui::TiledUpload{};
            // The copy shares the handles, so dropping the upload frees nothing. The textures go
            // when the copy is cleared as well.
            EXPECT_EQ(live.size(), tiles.size());
            kept = {};
            EXPECT_TRUE(live.empty());
        }
    }
}

TEST(TextureRegistry, ATiledUploadEndsWhenATileIsReleased) {
    std::set<std::uint64_t> live;
    std::map<std::uint64_t, FakeTextureContent> contents;
    auto registry = TextureRegistry::create(std::make_unique<FakeTextures>(live, 64, nullptr, &contents));
    auto upload = registry->begin_tiled_upload("drawing", patterned(40, 40, PixelLayout::Rgb8), 16);
    ASSERT_TRUE(upload);
    // The budget covers a whole tile, so these two steps make and fill two of the nine tiles.
    ASSERT_TRUE(registry->continue_tiled_upload(*upload, 1 << 20));
    ASSERT_TRUE(registry->continue_tiled_upload(*upload, 1 << 20));
    const lib_gui::TextureId first = upload->texture().textures.front().id();
    registry->release(first);
    // The released tile was already filled, yet the upload still ends: a finished tile that is
    // gone would leave a hole in the image.
    auto refused = registry->continue_tiled_upload(*upload, 1 << 20);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              fmt::format("The texture {} was released before its upload was complete", first.value));
    EXPECT_EQ(contents.size(), 2u);  // no third tile made
    EXPECT_FALSE(upload->complete());
    *upload = lib_gui::TiledUpload{};
    EXPECT_TRUE(live.empty());  // the tiles made are freed with the upload

    // An upload handed to another registry is refused as well.
    auto other = TextureRegistry::create(std::make_unique<FakeTextures>(live, 64));
    auto elsewhere = other->begin_tiled_upload("drawing", patterned(40, 30, PixelLayout::Rgb8), 16);
    ASSERT_TRUE(elsewhere);
    // One step has to run first, because a tiled upload owns no texture before it and there would
    // be nothing that belongs to `other`.
    ASSERT_TRUE(other->continue_tiled_upload(*elsewhere, 1 << 20));
    EXPECT_FALSE(registry->continue_tiled_upload(*elsewhere, 1 << 20));
}

// All of these are refused when the upload begins, so no step runs and no texture is made.
TEST(TextureRegistry, TiledUploadsRefuseWhatCannotBeCut) {
    std::set<std::uint64_t> live;
    auto registry = TextureRegistry::create(std::make_unique<FakeTextures>(live));
    struct Case {
        std::shared_ptr<const DynamicImage> image;
        std::uint32_t max_tile_side;
        std::string error;
    };
    // A 4 × 4 RGBA image needs 64 bytes, so cutting it to 10 makes the size and the pixels
    // disagree.
    DynamicImage short_of_pixels = image(4, 4);
    short_of_pixels.pixels.resize(10);
    // In the last case a side of 2 leaves no room to cut: a middle tile needs one neighbour pixel
    // on each side and would show none of its own.
    const Case cases[] = {
        {nullptr, 16, "The texture t has no image"},
        {shared(image(0, 4)), 16, "The texture t is empty"},
        {shared(std::move(short_of_pixels)), 16, "The texture t has 10 bytes for 4 x 4 pixels"},
        {shared(image(5, 1)), 2, "The texture t (5 x 1) exceeds the largest texture size 2"},
    };
    for (const Case& c : cases) {
        auto refused = registry->begin_tiled_upload("t", c.image, c.max_tile_side);
        ASSERT_FALSE(refused) << c.error;
        EXPECT_EQ(refused.error().message, c.error);
    }
    lib_utils::Result<lib_gui::TiledUpload> off_thread = lib_utils::fail("not run");
    // The upload is begun on a thread other than the one that made the registry, which is refused.
    // Joining before the result is read keeps the two threads from touching it together.
    std::thread([&] { off_thread = registry->begin_tiled_upload("t", shared(image(4, 4)), 16); }).join();
    EXPECT_FALSE(off_thread);
    EXPECT_TRUE(live.empty());
}

TEST(TextureRegistry, TiledUploadsToABackendOfWholeTexturesMakeATileAStep) {
    for (const PixelLayout layout : {PixelLayout::Rgba8, PixelLayout::Rgb8, PixelLayout::La8}) {
        SCOPED_TRACE(lib_utils::image::layout_name(layout));
        std::set<std::uint64_t> live;
        std::map<std::uint64_t, std::vector<std::uint8_t>> pixels;
        auto registry = TextureRegistry::create(std::make_unique<WholeTextures>(live, &pixels));
        const auto source = patterned(40, 40, layout);
        auto upload = registry->begin_tiled_upload("drawing", source, 16);
        ASSERT_TRUE(upload);
        // 40 × 40 at side 16 gives 3 × 3 tiles. This backend fills a texture as it makes it, so
        // each step adds exactly one live texture and the ninth completes the upload.
        for (std::size_t step = 1; step <= 9; ++step) {
            ASSERT_TRUE(registry->continue_tiled_upload(*upload, 1 << 20));
            EXPECT_EQ(live.size(), step);
        }
        ASSERT_TRUE(upload->complete());
        const lib_gui::TiledTexture& done = upload->texture();
        for (std::size_t i = 0; i < done.tiles.size(); ++i) {
            EXPECT_TRUE(pixels.at(done.textures[i].id().value) == rgba_of(*source, done.tiles[i].texture)) << i;
        }
        // A single tile goes up whole, converted where needed.
        auto single = registry->begin_tiled_upload("single", source, 64);
        ASSERT_TRUE(single);
        // Even an image that fits in one texture is not uploaded until the first step, which then
        // finishes it.
        ASSERT_TRUE(registry->continue_tiled_upload(*single, 1 << 20));
        ASSERT_TRUE(single->complete());
        EXPECT_TRUE(pixels.at(single->texture().textures.front().id().value) ==
                    rgba_of(*source, lib_gui::PixelRect{0, 0, 40, 40}));
    }
}

TEST(TextureRegistry, UploadsChecksSizesAndReleases) {
    std::set<std::uint64_t> live;
    auto registry = TextureRegistry::create(std::make_unique<FakeTextures>(live));
    EXPECT_EQ(registry->max_texture_size(), 64u);

    auto a = registry->upload("level-L1", image(64, 8));
    // A plain upload gives an id rather than a handle, so the texture lives until it is released
    // by id or the registry goes.
    ASSERT_TRUE(a) << a.error().message;
    EXPECT_EQ(registry->name(*a), "level-L1");
    // Other layouts are converted to RGBA first.
    ASSERT_TRUE(registry->upload("grey", image(4, 4, PixelLayout::L8)));
    EXPECT_EQ(live.size(), 2u);

    // Too large or empty: refused before anything reaches the graphics system.
    for (auto [w, h] : {std::pair{65u, 1u}, std::pair{1u, 65u}, std::pair{0u, 4u}}) {
        auto refused = registry->upload("big", image(w, h));
        EXPECT_FALSE(refused) << w << " x " << h;
    }
    // The size limit also holds for an image that would need converting, with the same message as
    // for a banded upload.
    auto big_grey = registry->upload("big-grey", image(100, 100, PixelLayout::L8));
    ASSERT_FALSE(big_grey);
    EXPECT_EQ(big_grey.error().message,
              "The texture big-grey (100 x 100) exceeds the largest texture size 64");
    EXPECT_EQ(live.size(), 2u);

    registry->release(*a);
    registry->release(*a);  // unknown now: ignored
    EXPECT_EQ(live.size(), 1u);
    // The grey texture was never released, so it is the one the registry still has to free here.
    registry.reset();  // frees what is left
    EXPECT_TRUE(live.empty());
}

// Off the main thread an upload is refused, while a release is accepted but only queued. The
// texture stays live until collect_released runs on the main thread.
TEST(TextureRegistry, MainThreadOnlyWithReleasesDeferred) {
    std::set<std::uint64_t> live;
    auto registry = TextureRegistry::create(std::make_unique<FakeTextures>(live));
    auto id = registry->upload("t", image(2, 2));
    ASSERT_TRUE(id);

    lib_utils::Result<lib_gui::TextureId> off_thread = lib_utils::fail("not run");
    std::thread([&] {
        off_thread = registry->upload("u", image(2, 2));
        registry->release(*id);
    }).join();
    EXPECT_FALSE(off_thread);
    EXPECT_EQ(live.size(), 1u);  // the release waits for the main thread
    registry->collect_released();
    EXPECT_TRUE(live.empty());
}

// Copies of a handle share one texture, which is freed when the last of them goes.
TEST(TextureRegistry, HandlesFreeTheTextureWithTheLastCopy) {
    std::set<std::uint64_t> live;
    auto registry = TextureRegistry::create(std::make_unique<FakeTextures>(live));
    auto handle = registry->upload_handle("bidi-text-1", image(3, 2));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->width(), 3u);
    {
        lib_gui::TextureHandle copy = *handle;
        EXPECT_EQ(copy, *handle);
    }
    // The inner copy is gone, but the original handle still holds the texture.
    EXPECT_EQ(live.size(), 1u);
    // The last copy goes on another thread: freed at the next collection.
    std::thread([h = std::move(*handle)]() mutable { h = {}; }).join();
    // Clearing the last handle on the other thread only queues the texture, as an explicit release
    // there does, so it is still live after the join.
    EXPECT_EQ(live.size(), 1u);
    registry->collect_released();
    EXPECT_TRUE(live.empty());
}

}  // namespace textures_test
