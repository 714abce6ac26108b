#pragma once
// The JSON adapters of the stored drawing images (lib_utils/image/stored_image.hpp):
// the archive travels as a JSON array of byte values, one element per byte.
//
// Writers put the array into the caller's JSON writer; on failure they record the
// stored form's error in the writer (so the whole document fails with that text) and
// return it. Readers take the value as read and decode straight from the document's
// compact byte storage, without copying the archive; their errors carry the value's
// position:
//   - a value that is not an array (a base64 text, say) is a type error,
//     "invalid type: string \"...\", expected <BytesVisitor::kExpecting>";
//   - an element out of range or not an integer is the reader's own error
//     ("invalid value: integer `256`, expected u8");
//   - the archive, locating, reading and decoding errors are those of stored_image.hpp.

#include <cstdint>
#include <span>
#include <string_view>

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/dynamic_image.hpp"
#include "lib_utils/json.hpp"

namespace lib_utils::image {

// Reads the byte string of a stored image: an array of integers 0..255.
struct BytesVisitor {
    static constexpr std::string_view kExpecting = "a byte array (a sequence of integers from 0 to 255)";

    // The bytes of `v`: a view into the document when the array is stored compactly
    // (every array the JSON reader builds from text), otherwise a copy kept in
    // `scratch`. The view lives as long as `v` and `scratch`.
    static json::ReadResult<std::span<const std::uint8_t>> visit(const json::Value& v, Bytes& scratch);
};

Status serialize_svg_image(std::span<const std::uint8_t> svg, json::Writer& serializer);
json::ReadResult<SharedBytes> deserialize_svg_image(const json::Value& deserializer);

Status serialize_dynamic_image(const DynamicImage& image, json::Writer& serializer);
json::ReadResult<DynamicImage> deserialize_dynamic_image(const json::Value& deserializer);

}  // namespace lib_utils::image
