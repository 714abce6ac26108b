/*
 * Stores SVG documents and raster images as zip archives of one entry, reads them back and
 * compares the results. The helpers build archives directly with the zip writer and look into
 * stored ones with libzip itself, so the entry's name, method and size are judged without the
 * reading functions under test. The round-trip tests go from store through inspect to restore. The
 * error tests give restore a wrong entry, a forged size or content it cannot decode, and compare
 * the exact message.
 */
#include "lib_utils/image/stored_image.hpp"

#include <zip.h>

#include <gtest/gtest.h>

#include "image_samples.hpp"
#include "lib_utils/zip_archive.hpp"
#include "test_support.hpp"

namespace stored_image_test {

using namespace lib_utils;
using namespace lib_utils::image;
using samples::img;

namespace {

// The entry name is free, so a test can hand a reader a valid archive that holds the other kind of
// entry. The result of finish is dereferenced unchecked and so must hold a value.
Bytes archive_with(const std::string& entry, const Bytes& content) {
    zip::ZipWriter writer;
    EXPECT_TRUE(writer.start_entry(entry).has_value());
    EXPECT_TRUE(writer.write(content).has_value());
    return *writer.finish();
}

struct EntryInfo {
    std::vector<std::string> names;
    zip_uint16_t method = 0;
    zip_uint64_t size = 0;
};

// Returns an empty list of names when the archive does not open, so the caller's comparison of
// names fails instead of a null handle being read.
EntryInfo inspect(const Bytes& archive) {
    EntryInfo info;
    zip_error_t error;
    // The zero tells libzip not to free the buffer: the bytes stay with the caller and must
    // outlive the open handle.
    zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!za) return info;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        info.names.emplace_back(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
    }
    zip_stat_t stat;
    zip_stat_index(za, 0, 0, &stat);
    info.method = stat.comp_method;
    info.size = stat.size;
    zip_discard(za);
    return info;
}

// Writes the lowest byte first, as zip headers store numbers: 0xFFFFFFF0 becomes F0 FF FF FF. Four
// bytes must exist from the given position on.
void set_u32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The archive's one entry claims an uncompressed size of almost 4 GiB.
Bytes claiming_huge_entry(const std::string& entry) {
    Bytes archive = archive_with(entry, Bytes(1000, 'x'));
    // A zip archive states the size in two places, and both are changed so that they agree. In the
    // local header, which starts the archive, it lies at byte 22; in the central directory record
    // it lies 24 bytes from the signature. The value stays below 0xFFFFFFFF, which would mean that
    // the size is held in a Zip64 field.
    set_u32(archive, 22, 0xFFFFFFF0u);
    for (std::size_t i = 0; i + 4 <= archive.size(); ++i) {
        if (archive[i] == 'P' && archive[i + 1] == 'K' && archive[i + 2] == 1 && archive[i + 3] == 2) {
            set_u32(archive, i + 24, 0xFFFFFFF0u);
        }
    }
    return archive;
}

}  // namespace

TEST(StoredSvgImage, RoundTripsThroughAOneEntryDeflatedArchive) {
    const Bytes svg = test_support::bytes_of(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>");
    // The empty document must also make an entry, of size 0, and come back as empty bytes rather
    // than as an error.
    for (const Bytes& document : {svg, Bytes{}}) {
        auto archive = store_svg_image(document);
        ASSERT_TRUE(archive.has_value());
        EntryInfo info = inspect(*archive);
        EXPECT_EQ(info.names, std::vector<std::string>{"svg"});
        EXPECT_EQ(info.method, ZIP_CM_DEFLATE);
        EXPECT_EQ(info.size, document.size());
        auto restored = restore_svg_image(*archive);
        ASSERT_TRUE(restored.has_value());
        EXPECT_EQ(**restored, document);
    }
}

TEST(StoredSvgImage, ReaderErrors) {
    auto wrong_entry = restore_svg_image(archive_with("dynamic_image", {1, 2, 3}));
    ASSERT_FALSE(wrong_entry.has_value());
    EXPECT_EQ(wrong_entry.error().what(), "Error locating zipped svg data: No such file");

    auto not_zip = restore_svg_image(test_support::bytes_of("<svg/>"));
    ASSERT_FALSE(not_zip.has_value());
    EXPECT_EQ(not_zip.error().what(), "Not a zip archive");

    auto huge = restore_svg_image(claiming_huge_entry("svg"));
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error().what(),
              "Error reading zipped data: The zipped entry is 4294967280 bytes, more than the limit of "
              "536870912 bytes");

    // Other entries beside the expected one are ignored.
    zip::ZipWriter writer;
    ASSERT_TRUE(writer.start_entry("readme").has_value());
    ASSERT_TRUE(writer.write(test_support::bytes_of("ignored")).has_value());
    ASSERT_TRUE(writer.start_entry("svg").has_value());
    ASSERT_TRUE(writer.write(test_support::bytes_of("<svg/>")).has_value());
    auto with_others = restore_svg_image(*writer.finish());
    ASSERT_TRUE(with_others.has_value());
    EXPECT_EQ(**with_others, test_support::bytes_of("<svg/>"));
}

TEST(StoredDynamicImage, KeepsSizeAndEightBitColours) {
    struct Case {
        DynamicImage image;
        DynamicImage back;
    };
    // The second case has a red pixel with alpha 0, whose colour must survive: storing neither
    // clears nor premultiplies it.
    const Case cases[] = {
        {img(3, 2, PixelLayout::Rgb8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
         img(3, 2, PixelLayout::Rgb8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})},
        {img(2, 1, PixelLayout::Rgba8, {255, 0, 0, 0, 0, 0, 255, 77}),
         img(2, 1, PixelLayout::Rgba8, {255, 0, 0, 0, 0, 0, 255, 77})},
        {img(2, 2, PixelLayout::L8, {0, 50, 100, 255}), img(2, 2, PixelLayout::L8, {0, 50, 100, 255})},
        // A 16-bit drawing is written with 8 bits per channel and reads back as 8-bit.
        {img(2, 1, PixelLayout::L16, samples::raw_bytes(std::vector<std::uint16_t>{0, 65535})),
         img(2, 1, PixelLayout::L8, {0, 255})},
    };
    for (const Case& c : cases) {
        auto archive = store_dynamic_image(c.image);
        ASSERT_TRUE(archive.has_value());
        EntryInfo info = inspect(*archive);
        EXPECT_EQ(info.names, std::vector<std::string>{"dynamic_image"});
        EXPECT_EQ(info.method, ZIP_CM_DEFLATE);
        auto restored = restore_dynamic_image(*archive);
        ASSERT_TRUE(restored.has_value()) << restored.error().what();
        EXPECT_EQ(*restored, c.back) << layout_name(c.image.layout);
    }

    // Reading alone keeps 16 bits; storing is what narrows them. One 8-bit step covers 65535 / 255
    // = 257 levels, so 1, 2 and 3 become 0 and 65535 becomes 255.
    const std::vector<std::uint16_t> grey16{1, 2, 3, 65535};
    auto from_png16 = restore_dynamic_image(archive_with("dynamic_image", samples::png16(2, 2, 1, grey16)));
    ASSERT_TRUE(from_png16.has_value());
    auto stored_again = restore_dynamic_image(*store_dynamic_image(*from_png16));
    ASSERT_TRUE(stored_again.has_value());
    EXPECT_EQ(*stored_again, img(2, 2, PixelLayout::L8, {0, 0, 0, 255}));
}

TEST(StoredDynamicImage, AcceptsAnyDecodableContent) {
    const Bytes rgba{9, 8, 7, 6, 5, 4, 3, 2};
    auto from_png = restore_dynamic_image(archive_with("dynamic_image", samples::png8(1, 2, 4, rgba)));
    ASSERT_TRUE(from_png.has_value());
    EXPECT_EQ(*from_png, img(1, 2, PixelLayout::Rgba8, rgba));

    const std::vector<std::uint16_t> grey16{1, 2, 3, 65535};
    auto from_png16 = restore_dynamic_image(archive_with("dynamic_image", samples::png16(2, 2, 1, grey16)));
    ASSERT_TRUE(from_png16.has_value());
    EXPECT_EQ(*from_png16, img(2, 2, PixelLayout::L16, samples::raw_bytes(grey16)));
}

TEST(StoredDynamicImage, ReaderErrors) {
    auto wrong_entry = restore_dynamic_image(archive_with("svg", {1}));
    ASSERT_FALSE(wrong_entry.has_value());
    EXPECT_EQ(wrong_entry.error().what(), "No such file");

    // The real content is 1000 bytes, so the size in the message shows that the refusal rests on
    // what the headers claim.
    auto huge = restore_dynamic_image(claiming_huge_entry("dynamic_image"));
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error().what(), "The zipped entry is 4294967280 bytes, more than the limit of 536870912 bytes");

    auto not_an_image = restore_dynamic_image(archive_with("dynamic_image", test_support::bytes_of("hello")));
    ASSERT_FALSE(not_an_image.has_value());
    EXPECT_EQ(not_an_image.error().what(), "The image format could not be determined");

    // A small entry whose image header claims a huge image is refused by the decoder.
    auto bomb = restore_dynamic_image(archive_with("dynamic_image", test_support::bytes_of("P5 30000 30000 255\n")));
    // 30000 x 30000 is 900000000 pixels, over the limit of 16384 x 16384. No pixel data follows
    // the header, so the size must be judged before the data is looked for.
    ASSERT_FALSE(bomb.has_value());
    EXPECT_EQ(bomb.error().what(), "The image is too large: 30000x30000 pixels, more than the limit of 268435456 pixels");
}

}  // namespace stored_image_test
