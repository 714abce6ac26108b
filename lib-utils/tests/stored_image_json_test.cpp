/*
 * Checks how SVG data and raster images are stored in JSON: as an array of byte values that make
 * up a zip archive. Values pass through the serialize functions into a json::Writer and back
 * through json::parse and the deserialize functions, or start from hand-written text and archives.
 * Failures on the way in are compared by exact message, with and without the position in the text.
 * A failure on the way out must stay with the writer until the document is finished.
 */
#include "lib_utils/image/stored_image_json.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "image_samples.hpp"
#include "lib_utils/zip_archive.hpp"
#include "lib_utils/testing/stored_images.hpp"
#include "test_support.hpp"

namespace stored_image_json_test {

using namespace lib_utils;
using namespace lib_utils::image;
using samples::img;
namespace fixtures = lib_utils::test_help::stored_images;

namespace {

// A parse failure is reported and gives a default value, so the calling test carries on instead of
// reading an empty result.
json::Value parsed(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? std::move(*v) : json::Value{};
}

// The bytes as a JSON array text, written independently of the code under test.
std::string json_array(const Bytes& bytes) { return fmt::format("[{}]", fmt::join(bytes, ",")); }

// The entry name is free, so a test can give a reader the entry it looks for or leave it without
// one.
Bytes archive_with(const std::string& entry, const Bytes& content) {
    zip::ZipWriter writer;
    EXPECT_TRUE(writer.start_entry(entry).has_value());
    EXPECT_TRUE(writer.write(content).has_value());
    return *writer.finish();
}

template <class Serialize>
std::string written(Serialize&& serialize) {
    json::Writer w;
    EXPECT_TRUE(serialize(w).has_value());
    auto text = std::move(w).finish();
    EXPECT_TRUE(text.has_value());
    return text ? *text : std::string{};
}

// Gives the message alone, without the position that text() appends, so the expected strings do
// not depend on where the value sits. The text (read) matches no expected error.
std::string svg_error(std::string_view text) {
    auto r = deserialize_svg_image(parsed(text));
    return r ? "(read)" : r.error().message;
}

std::string image_error(std::string_view text) {
    auto r = deserialize_dynamic_image(parsed(text));
    return r ? "(read)" : r.error().message;
}

}  // namespace

TEST(StoredImageJson, ReadsHandWrittenFixturesAndWritesThemBack) {
    const json::Value stored_svg = parsed(fixtures::kStoredSvg);
    auto svg = deserialize_svg_image(stored_svg);
    ASSERT_TRUE(svg.has_value()) << svg.error().text();
    EXPECT_EQ(**svg, test_support::bytes_of(std::string(fixtures::kTinySvg)));

    auto image = deserialize_dynamic_image(parsed(fixtures::kStoredImage));
    ASSERT_TRUE(image.has_value()) << image.error().text();
    EXPECT_EQ(*image, img(2, 1, PixelLayout::Rgb8, {255, 0, 0, 0, 0, 255}));

    // Written back: a compact array of integers that reads as the same value.
    const std::string svg_text = written([&](json::Writer& w) { return serialize_svg_image(**svg, w); });
    // 80, 75, 3, 4 are the bytes that open a zip entry, the letters PK and two numbers, so the
    // array holds an archive and not the SVG's own bytes.
    EXPECT_TRUE(svg_text.starts_with("[80,75,3,4,")) << svg_text;
    EXPECT_EQ(svg_text.find(' '), std::string::npos);
    auto svg_again = deserialize_svg_image(parsed(svg_text));
    ASSERT_TRUE(svg_again.has_value());
    EXPECT_EQ(**svg_again, **svg);

    const std::string image_text = written([&](json::Writer& w) { return serialize_dynamic_image(*image, w); });
    auto image_again = deserialize_dynamic_image(parsed(image_text));
    ASSERT_TRUE(image_again.has_value());
    EXPECT_EQ(*image_again, *image);

    // Inside a record, as a member value.
    json::Writer w;
    // Used between key and end_object, the serializer must add just the value and leave the writer
    // usable.
    w.begin_object();
    w.key("Svg");
    ASSERT_TRUE(serialize_svg_image(**svg, w).has_value());
    w.end_object();
    auto record = std::move(w).finish();
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->starts_with("{\"Svg\":[80,75,3,4,")) << *record;
}

TEST(StoredImageJson, EmptySvgAndSixteenBitImages) {
    // No content still makes a value that reads back as empty, not an error.
    const std::string empty = written([](json::Writer& w) { return serialize_svg_image({}, w); });
    auto back = deserialize_svg_image(parsed(empty));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE((*back)->empty());

    // A 16-bit drawing is written with 8 bits per channel and reads back as 8-bit.
    const DynamicImage grey16 = img(2, 1, PixelLayout::L16, samples::raw_bytes(std::vector<std::uint16_t>{0, 65535}));
    const std::string text = written([&](json::Writer& w) { return serialize_dynamic_image(grey16, w); });
    auto eight = deserialize_dynamic_image(parsed(text));
    ASSERT_TRUE(eight.has_value());
    // The ends of the range map to each other: 0 stays 0 and 65535 becomes 255.
    EXPECT_EQ(*eight, img(2, 1, PixelLayout::L8, {0, 255}));
}

TEST(StoredImageJson, OnlyAnArrayOfBytesIsAStoredImage) {
    const std::string expected = std::string(BytesVisitor::kExpecting);
    // The fixture's first bytes as base64 text: a type error; the same bytes as an
    // array of integers read (as far as the archive goes).
    EXPECT_EQ(svg_error(R"("UEsDBBQAAAAIAAAAIVg=")"),
              "invalid type: string \"UEsDBBQAAAAIAAAAIVg=\", expected " + expected);
    EXPECT_EQ(image_error(R"("UEsDBBQAAAAIAAAAIVg=")"),
              "invalid type: string \"UEsDBBQAAAAIAAAAIVg=\", expected " + expected);
    EXPECT_EQ(svg_error("{}"), "invalid type: map, expected " + expected);
    EXPECT_EQ(svg_error("null"), "invalid type: null, expected " + expected);
    EXPECT_EQ(svg_error("7"), "invalid type: integer `7`, expected " + expected);

    // Elements: the reader's own errors.
    EXPECT_EQ(svg_error("[80,75,256]"), "invalid value: integer `256`, expected u8");
    EXPECT_EQ(image_error("[80,-1]"), "invalid value: integer `-1`, expected u8");
    EXPECT_EQ(svg_error("[80,1.5]"), "invalid type: floating point `1.5`, expected u8");
    EXPECT_EQ(svg_error("[80,\"K\"]"), "invalid type: string \"K\", expected u8");

    // Errors carry the value's position.
    auto positioned = deserialize_svg_image(parsed("{\"a\":\n  \"abc\"}").members()[0].value);
    ASSERT_FALSE(positioned.has_value());
    EXPECT_EQ(positioned.error().text(), "invalid type: string \"abc\", expected " + expected + " at line 2 column 7");

    // An array built element by element (not from text) reads too.
    auto from_bytes = parsed(fixtures::kStoredSvg);
    json::Value::Array elements;
    for (std::uint8_t b : from_bytes.bytes()) elements.push_back(json::Value::unsigned_integer(b));
    auto svg = deserialize_svg_image(json::Value::array(std::move(elements)));
    ASSERT_TRUE(svg.has_value());
    EXPECT_EQ(**svg, test_support::bytes_of(std::string(fixtures::kTinySvg)));
}

TEST(StoredImageJson, ArchiveErrors) {
    const Bytes svg = test_support::bytes_of("<svg/>");
    // The archive opens but lacks the entry. The SVG reader puts its own prefix before the
    // message, the raster reader passes it on bare.
    EXPECT_EQ(svg_error(json_array(archive_with("dynamic_image", svg))),
              "Error locating zipped svg data: No such file");
    EXPECT_EQ(image_error(json_array(archive_with("svg", svg))), "No such file");
    EXPECT_EQ(svg_error("[1,2,3]"), "Not a zip archive");
    // libzip takes zero bytes for an empty archive.
    EXPECT_EQ(image_error("[]"), "No such file");
    // Here the entry is found, and the failure comes from its content, which is no raster format.
    EXPECT_EQ(image_error(json_array(archive_with("dynamic_image", svg))), "The image format could not be determined");

    // Archive errors carry the value's position too.
    auto positioned = deserialize_svg_image(parsed("\n [1,2,3]"));
    ASSERT_FALSE(positioned.has_value());
    EXPECT_EQ(positioned.error().text(), "Not a zip archive at line 2 column 2");
}

TEST(StoredImageJson, PngInsideTheRasterEntryReads) {
    // The eight values all differ, so swapped channels or rows would show in the comparison.
    const Bytes rgba{9, 8, 7, 6, 5, 4, 3, 2};
    auto image = deserialize_dynamic_image(parsed(json_array(archive_with("dynamic_image", samples::png8(1, 2, 4, rgba)))));
    ASSERT_TRUE(image.has_value()) << image.error().text();
    EXPECT_EQ(*image, img(1, 2, PixelLayout::Rgba8, rgba));
}

TEST(StoredImageJson, WriteFailuresFailTheWholeDocument) {
    json::Writer w;
    w.begin_array();
    auto status = serialize_dynamic_image(DynamicImage{}, w);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().what(), "Image write error The image has no pixels: 0x0");
    w.end_array();
    // The writer keeps the error even though the array was closed, so a caller that ignores the
    // status still gets no half-written text.
    auto text = std::move(w).finish();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().what(), "Image write error The image has no pixels: 0x0");
}

}  // namespace stored_image_json_test
