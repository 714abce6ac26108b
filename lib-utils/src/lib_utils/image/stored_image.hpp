#pragma once
// The stored form of a drawing image inside a project file: a complete ZIP archive
// built in memory with exactly one entry, "svg" (the SVG document's bytes unchanged)
// or "dynamic_image" (a raster image encoded as BMP, 8 bits per channel), compressed
// with Deflate. In the project's JSON the archive travels as an array of byte values;
// the JSON adapters wrap the functions here, which work on the archive bytes.
//
// Readers accept the entry stored or deflated, ignore other entries, never read an
// entry beyond kMaxStoredEntryBytes (lib_utils/image/limits.hpp), and decode a raster
// entry of any format decode_image recognises (it is not resized). The error texts
// are the stored form's own:
//   writing SVG:    "SVG write error {}", "SVG compression error {}"
//   writing raster: "Image write error {}", "Image compression error {}"
//   reading SVG:    the archive's error; "Error locating zipped svg data: {}";
//                   "Error reading zipped data: {}"
//   reading raster: the archive's error, locating and reading errors as they are,
//                   the decoder's error.

#include <cstdint>
#include <span>

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/dynamic_image.hpp"

namespace lib_utils::image {

inline constexpr const char* kSvgEntryName = "svg";
inline constexpr const char* kDynamicImageEntryName = "dynamic_image";

Result<Bytes> store_svg_image(std::span<const std::uint8_t> svg);
Result<SharedBytes> restore_svg_image(std::span<const std::uint8_t> archive);

Result<Bytes> store_dynamic_image(const DynamicImage& image);
Result<DynamicImage> restore_dynamic_image(std::span<const std::uint8_t> archive);

}  // namespace lib_utils::image
