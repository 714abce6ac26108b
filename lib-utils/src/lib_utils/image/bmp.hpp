#pragma once
// Encoding images as BMP (Windows bitmap) files, 8 bits per channel.
//
// 16-bit and floating-point images are first reduced to 8 bits with the same
// channels. The forms chosen read back with the same channels wherever BMP allows:
// - grey: 8 bits a pixel with a 256-entry grey palette (decode_image reads a BMP whose
//   palette is all grey as grey again);
// - RGB: 24 bits a pixel;
// - RGBA: 32 bits a pixel with explicit channel masks (a BITMAPV4HEADER), so alpha is
//   kept, fully transparent pixels included;
// - grey with alpha: BMP has no such form; written as RGBA with the grey repeated,
//   and read back as RGBA.
// Rows are stored bottom-up, padded to four bytes.

#include "lib_utils/error.hpp"
#include "lib_utils/image/dynamic_image.hpp"

namespace lib_utils::image {

Result<Bytes> encode_bmp(const DynamicImage& image);

}  // namespace lib_utils::image
