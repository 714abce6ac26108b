/*
 * Connects the stored form of drawing images to the JSON reader and writer. Writing builds the
 * archive and emits it as a byte array, or records the failure in the writer. Reading first gets a
 * view of the archive bytes, then restores the image from that view, and ties a restore error to
 * the JSON value it came from.
 */
#include "lib_utils/image/stored_image_json.hpp"

#include "lib_utils/image/stored_image.hpp"

namespace lib_utils::image {

json::ReadResult<std::span<const std::uint8_t>> BytesVisitor::visit(const json::Value& v, Bytes& scratch) {
    if (!v.is_array()) return json::invalid_type(v, kExpecting);
    if (v.is_bytes()) return v.bytes();
    // An array built element by element (not from text): each element must be a u8.
    if (auto s = json::from_json(v, scratch); !s) return std::unexpected(std::move(s).error());
    // The view points into `scratch`, so the caller must neither change nor destroy it while using
    // the result.
    return std::span<const std::uint8_t>(scratch);
}

namespace {

Status write_archive(Result<Bytes> archive, json::Writer& serializer) {
    if (!archive) {
        // The text is read before the next line moves the error out.
        serializer.fail(archive.error().what());
        return std::unexpected(std::move(archive).error());
    }
    serializer.bytes(*archive);
    return {};
}

}  // namespace

Status serialize_svg_image(std::span<const std::uint8_t> svg, json::Writer& serializer) {
    return write_archive(store_svg_image(svg), serializer);
}

Status serialize_dynamic_image(const DynamicImage& image, json::Writer& serializer) {
    return write_archive(store_dynamic_image(image), serializer);
}

json::ReadResult<SharedBytes> deserialize_svg_image(const json::Value& deserializer) {
    // Declared before the view and kept to the end of the function, because `archive` may point
    // into it.
    Bytes scratch;
    auto archive = BytesVisitor::visit(deserializer, scratch);
    if (!archive) return std::unexpected(std::move(archive).error());
    Result<SharedBytes> svg = restore_svg_image(*archive);
    if (!svg) return json::error_at(deserializer, std::move(svg).error().message);
    return std::move(*svg);
}

json::ReadResult<DynamicImage> deserialize_dynamic_image(const json::Value& deserializer) {
    Bytes scratch;
    auto archive = BytesVisitor::visit(deserializer, scratch);
    if (!archive) return std::unexpected(std::move(archive).error());
    Result<DynamicImage> image = restore_dynamic_image(*archive);
    if (!image) return json::error_at(deserializer, std::move(image).error().message);
    return std::move(*image);
}

}  // namespace lib_utils::image
