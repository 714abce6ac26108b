/*
 * Checks the image registry from address to texture with tiny hand-written images. The tests
 * register bytes or write a file, run `init` to install the loaders, and look at pixels, error
 * texts and upload counts. Caching is observed from outside: by comparing image pointers, and by a
 * fake uploader that records its calls.
 */
#include "lib_res/init.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "lib_utils/log.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace image_context_test {

using namespace lib_res;
using lib_utils::Bytes;
using lib_utils::image::DynamicImage;
using lib_utils::image::PixelLayout;

namespace {

// A 2 × 1 grey PNM: the smallest raster file to write by hand.
const std::string kGreyPgm = "P5 2 1 255\n\x10\x80";
// Pure green at 4 × 2, so both the natural size and a colour channel can be checked.
const std::string kSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"2\">"
    "<rect width=\"4\" height=\"2\" fill=\"#00ff00\"/></svg>";

lib_utils::SharedBytes shared(const std::string& text) {
    return lib_utils::share_bytes(Bytes(text.begin(), text.end()));
}

struct CountingUploader final : TextureUploader {
    std::vector<std::string> names;
    lib_utils::Result<TextureId> upload(std::string_view name, const DynamicImage& rgba) override {
        EXPECT_EQ(rgba.layout, PixelLayout::Rgba8);
        names.emplace_back(name);
        // The id is the count after the insert: 1 for the first upload, 2 for the next. A repeated
        // upload would therefore show up as a different id.
        return TextureId{names.size()};
    }
    void release(TextureId) override {}
    std::uint32_t max_texture_size() const override { return 16384; }
};

}  // namespace

TEST(ImageContext, InitInstallsTheLoadersAndSaysSo) {
    auto& capture = lib_utils::test_help::CaptureLogger::install();
    // The expected message is logged at debug level, so that level has to be let through before
    // `init` runs.
    lib_utils::log::set_max_level(lib_utils::log::LevelFilter::Debug);

    ImageContext context;
    context.include_bytes("bytes://grey.pgm", shared(kGreyPgm));
    // Asked for before `init`, so the bytes are registered but nothing can decode them.
    auto before = context.load_image("bytes://grey.pgm");
    ASSERT_FALSE(before.has_value());
    EXPECT_EQ(before.error().what(), "No image loaders are installed");

    init(context);
    EXPECT_TRUE(context.has_image_loaders());
    // Compares the whole capture, so a further captured line, for example from the failed load
    // above, would fail the test.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"DEBUG|lib_res|Installed image loaders"});
}

TEST(ImageContext, DecodesRegisteredRasterAndSvgBytesIntoRgbaOnce) {
    ImageContext context;
    init(context);
    context.include_bytes("bytes://grey.pgm", shared(kGreyPgm));
    context.include_bytes("bytes://icons/ok.svg", shared(kSvg));

    auto grey = context.load_image("bytes://grey.pgm");
    ASSERT_TRUE(grey.has_value()) << grey.error().what();
    // Each grey sample is copied to red, green and blue with full alpha: 0x10 becomes 10 10 10 FF
    // in hexadecimal.
    EXPECT_EQ(**grey, (DynamicImage{2, 1, PixelLayout::Rgba8, {0x10, 0x10, 0x10, 255, 0x80, 0x80, 0x80, 255}}));
    EXPECT_EQ(context.load_image("bytes://grey.pgm")->get(), grey->get());  // kept, not decoded again

    auto icon = context.load_image("bytes://icons/ok.svg", lib_utils::image::SvgExactSize{8, 4});
    ASSERT_TRUE(icon.has_value()) << icon.error().what();
    EXPECT_EQ((*icon)->width, 8u);
    EXPECT_EQ((*icon)->height, 4u);
    // Index 1 is the green byte of the first pixel.
    EXPECT_EQ((*icon)->pixels[1], 255);
    // The same address without a size hint must give the natural width of 4, not the 8 × 4 image
    // kept from the request above.
    auto natural = context.load_image("bytes://icons/ok.svg");
    ASSERT_TRUE(natural.has_value());
    EXPECT_EQ((*natural)->width, 4u);

    // A new registration replaces what was decoded from the old one.
    context.include_bytes("bytes://grey.pgm", shared("P5 1 1 255\n\x01"));
    EXPECT_EQ(context.load_image("bytes://grey.pgm").value()->width, 1u);
}

TEST(ImageContext, ErrorsNameTheAddress) {
    ImageContext context;
    init(context);
    context.include_bytes("bytes://notes.txt", shared("plain text"));
    EXPECT_EQ(context.load_image("bytes://missing.png").error().what(), "Nothing is registered under bytes://missing.png");
    EXPECT_EQ(context.load_image("https://example.com/a.png").error().what(),
              "No bytes loader handles https://example.com/a.png");
    EXPECT_EQ(context.load_image("bytes://notes.txt").error().what(), "No image loader handles bytes://notes.txt");
    // The ending makes the SVG loader claim this, so the cut-off document fails in parsing and is
    // not passed on.
    context.include_bytes("bytes://broken.svg", shared("<svg"));
    EXPECT_FALSE(context.load_image("bytes://broken.svg").has_value());
}

TEST(ImageContext, FileAddressesReadTheFile) {
    const std::string path = ::testing::TempDir() + "lib_res_image.pgm";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path, std::ios::binary) << kGreyPgm;
    ImageContext context;
    init(context);
    auto image = context.load_image("file://" + path);
    ASSERT_TRUE(image.has_value()) << image.error().what();
    EXPECT_EQ((*image)->width, 2u);
}

TEST(ImageContext, TexturesGoThroughTheGuiUploaderOnce) {
    ImageContext context;
    init(context);
    context.include_bytes("bytes://grey.pgm", shared(kGreyPgm));
    // The failure must not stick: the same address succeeds below once an uploader is set.
    EXPECT_EQ(context.load_texture("bytes://grey.pgm").error().what(), "No texture uploader is installed");

    auto uploader = std::make_shared<CountingUploader>();
    context.set_texture_uploader(uploader);
    auto first = context.load_texture("bytes://grey.pgm");
    auto second = context.load_texture("bytes://grey.pgm");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first, second);
    EXPECT_EQ(uploader->names.size(), 1u);

    // Dropping the address must also drop its texture id, hence a second upload on the next
    // request.
    context.forget("bytes://grey.pgm");
    ASSERT_TRUE(context.load_texture("bytes://grey.pgm").has_value());
    EXPECT_EQ(uploader->names.size(), 2u);
}

}  // namespace image_context_test
