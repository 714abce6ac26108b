#pragma once
// The format decoders behind decode_image (internal to lib_utils::image). Each reads
// the image size from the header, checks it with check_image_size, then decodes.

#include <cstdint>
#include <optional>
#include <span>

#include "lib_utils/error.hpp"
#include "lib_utils/image/decode.hpp"
#include "lib_utils/image/dynamic_image.hpp"

namespace lib_utils::image::detail {

// PNG, JPEG, GIF and BMP.
Result<DynamicImage> decode_stb(std::span<const std::uint8_t> bytes, ImageFormat format);
// The uncompressed BMP forms written by encode_bmp (and most others' 8, 24 and 32-bit
// files); nothing for the forms it leaves to stb_image.
std::optional<Result<DynamicImage>> decode_bmp_fast(std::span<const std::uint8_t> bytes);
Result<DynamicImage> decode_pnm(std::span<const std::uint8_t> bytes);
Result<DynamicImage> decode_webp(std::span<const std::uint8_t> bytes);
Result<DynamicImage> decode_tiff(std::span<const std::uint8_t> bytes);

}  // namespace lib_utils::image::detail
