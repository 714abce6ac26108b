#pragma once
// Writing an image as a PNG file in memory (stb_image_write underneath).
//
// Grey, grey with alpha, RGB and RGBA images of 8 bits a sample are written as they
// are; every other layout is first converted to its 8-bit form.

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/dynamic_image.hpp"

namespace lib_utils::image {

// The PNG file; "failed to write image to buffer" when the encoder fails or the image
// is empty or inconsistent.
Result<Bytes> encode_png(const DynamicImage& image);

}  // namespace lib_utils::image
