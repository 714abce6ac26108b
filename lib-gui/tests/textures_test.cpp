#include "lib_gui/textures.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "lib_gui/testing/fake_texture_backend.hpp"

namespace textures_test {

using lib_gui::TextureRegistry;
using lib_gui::test_help::FakeTextures;
using lib_utils::image::DynamicImage;
using lib_utils::image::PixelLayout;

namespace {

DynamicImage image(std::uint32_t w, std::uint32_t h, PixelLayout layout = PixelLayout::Rgba8) {
    return DynamicImage::blank(w, h, layout);
}

}  // namespace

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
