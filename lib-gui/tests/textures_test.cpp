#include "lib_gui/textures.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <set>
#include <span>
#include <thread>
#include <vector>

#include "lib_gui/testing/fake_texture_backend.hpp"

namespace textures_test {

using lib_gui::BandedUpload;
using lib_gui::TextureRegistry;
using lib_gui::test_help::FakeTextureBand;
using lib_gui::test_help::FakeTextures;
using lib_utils::image::DynamicImage;
using lib_utils::image::PixelLayout;

namespace {

DynamicImage image(std::uint32_t w, std::uint32_t h, PixelLayout layout = PixelLayout::Rgba8) {
    return DynamicImage::blank(w, h, layout);
}

std::shared_ptr<const DynamicImage> shared(DynamicImage image) {
    return std::make_shared<const DynamicImage>(std::move(image));
}

// Sends bands until the upload is complete (at most `limit` of them).
void finish(TextureRegistry& registry, BandedUpload& upload, std::size_t budget, int limit = 100) {
    for (int i = 0; i < limit && !upload.complete(); ++i) {
        auto sent = registry.continue_banded_upload(upload, budget);
        ASSERT_TRUE(sent) << sent.error().message;
    }
    ASSERT_TRUE(upload.complete());
}

// A backend that makes whole textures only.
class WholeTextures final : public lib_gui::TextureBackend {
public:
    explicit WholeTextures(std::set<std::uint64_t>& live) : live_(live) {}
    std::uint64_t create(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) override {
        live_.insert(++next_);
        return next_;
    }
    void destroy(std::uint64_t texture) override { live_.erase(texture); }
    std::uint32_t max_texture_size() const override { return 64; }

private:
    std::set<std::uint64_t>& live_;
    std::uint64_t next_ = 0;
};

}  // namespace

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
    for (const auto& [layout, layout_cases] : {std::pair{PixelLayout::Rgba8, std::span<const Case>(cases)},
                                               std::pair{PixelLayout::Rgb8, std::span<const Case>(rgb_cases)}}) {
    const std::size_t pixel_bytes = layout == PixelLayout::Rgb8 ? 3 : 4;
    for (const Case& c : layout_cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", budget " << c.budget << ", "
                                        << lib_utils::image::layout_name(layout));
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
            want.push_back(
                FakeTextureBand{upload->texture().id().value, first, rows, std::size_t{rows} * c.width * pixel_bytes});
        }
        EXPECT_EQ(bands, want);
        EXPECT_EQ(upload->rows_done(), c.height);
        // Nothing more to send.
        EXPECT_TRUE(registry->continue_banded_upload(*upload, c.budget));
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
    ASSERT_TRUE(registry->continue_banded_upload(*upload, 8 * 4 * 3));
    const lib_gui::TextureId id = upload->texture().id();
    EXPECT_TRUE(registry->contains(id));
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
    EXPECT_FALSE(registry->continue_banded_upload(*elsewhere, 1024));
}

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
    EXPECT_EQ(live.size(), 1u);

    std::set<std::uint64_t> whole_live;
    auto whole = TextureRegistry::create(std::make_unique<WholeTextures>(whole_live));
    auto upload = whole->begin_banded_upload("drawing", shared(image(8, 8)));
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->complete());
    EXPECT_EQ(whole_live.size(), 1u);
}

TEST(TextureRegistry, UploadsChecksSizesAndReleases) {
    std::set<std::uint64_t> live;
    auto registry = TextureRegistry::create(std::make_unique<FakeTextures>(live));
    EXPECT_EQ(registry->max_texture_size(), 64u);

    auto a = registry->upload("level-L1", image(64, 8));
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
    auto big_grey = registry->upload("big-grey", image(100, 100, PixelLayout::L8));
    ASSERT_FALSE(big_grey);
    EXPECT_EQ(big_grey.error().message,
              "The texture big-grey (100 x 100) exceeds the largest texture size 64");
    EXPECT_EQ(live.size(), 2u);

    registry->release(*a);
    registry->release(*a);  // unknown now: ignored
    EXPECT_EQ(live.size(), 1u);
    registry.reset();  // frees what is left
    EXPECT_TRUE(live.empty());
}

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
    EXPECT_EQ(live.size(), 1u);
    // The last copy goes on another thread: freed at the next collection.
    std::thread([h = std::move(*handle)]() mutable { h = {}; }).join();
    EXPECT_EQ(live.size(), 1u);
    registry->collect_released();
    EXPECT_TRUE(live.empty());
}

}  // namespace textures_test
