#pragma once
// Decoding raster image files: PNG, JPEG, GIF (first frame), BMP, WebP, TIFF and the
// portable-anymap family (PBM, PGM, PPM, PAM). The format is guessed from the first
// bytes of the content, never from a file name. Each decoder reads the image's size
// from its header first and refuses images beyond the caps of lib_utils/image/limits.hpp
// before decoding. The decoded image keeps the file's own pixel layout (a 16-bit PNG
// stays 16-bit, a grey JPEG stays grey); palette images become RGB or RGBA.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lib_utils/error.hpp"
#include "lib_utils/image/dynamic_image.hpp"
#include "lib_utils/image/limits.hpp"

namespace lib_utils::image {

enum class ImageFormat : std::uint8_t { Png, Jpeg, Gif, WebP, Tiff, Bmp, Pnm };

std::string_view format_name(ImageFormat format);  // "PNG", "JPEG", ...
// The format the content starts like; nothing for anything else.
std::optional<ImageFormat> guess_format(std::span<const std::uint8_t> bytes);

// Decodes an image file's bytes as they are. Errors: "The image format could not be
// determined", "Format error decoding {format}: {detail}", and the size-limit error
// of `check_image_size`.
Result<DynamicImage> decode_image(std::span<const std::uint8_t> bytes);

// Decodes an imported drawing's bytes and, when a side exceeds `max_side` pixels
// (8000, kMaxDrawingSide, for every import), shrinks it to fit within max_side ×
// max_side with the nearest-neighbour filter (logging a warning under the target
// lib_utils::image). Keeps the pixel layout. Never logs failures.
Result<DynamicImage> load_and_optimize_image(std::span<const std::uint8_t> bytes,
                                             std::uint32_t max_side = kMaxDrawingSide);

// Fails when an image of this size and layout is beyond the decoder caps.
Status check_image_size(std::uint64_t width, std::uint64_t height, PixelLayout layout);

}  // namespace lib_utils::image
