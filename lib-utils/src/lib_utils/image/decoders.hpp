#pragma once
// The format decoders behind decode_image (internal to lib_utils::image). Each reads
// the image size from the header, checks it with check_image_size, then decodes.

#include <cstdint>
#include <span>

#include "lib_utils/error.hpp"
#include "lib_utils/image/decode.hpp"
#include "lib_utils/image/dynamic_image.hpp"

namespace lib_utils::image::detail {

// PNG, JPEG, GIF and BMP.
Result<DynamicImage> decode_stb(std::span<const std::uint8_t> bytes, ImageFormat format);
Result<DynamicImage> decode_pnm(std::span<const std::uint8_t> bytes);
Result<DynamicImage> decode_webp(std::span<const std::uint8_t> bytes);
Result<DynamicImage> decode_tiff(std::span<const std::uint8_t> bytes);

}  // namespace lib_utils::image::detail
