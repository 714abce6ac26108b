#pragma once
// The format decoders behind decode_image (internal to lib_utils::image). Each reads
// the image size from the header, checks it with check_image_size, then decodes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "lib_utils/error.hpp"
#include "lib_utils/image/decode.hpp"
#include "lib_utils/image/dynamic_image.hpp"

namespace lib_utils::image::detail {

// A JPEG file is decoded only when it holds at most this many scans. A progressive
// file is drawn in scans, each a pass over the image's blocks: decoding takes the scans
// times the pixels, a second or two for 100 scans of the largest image allowed
// (limits.hpp). Real files hold about ten (libjpeg writes 10 for a colour image, 6 for
// a grey one).
inline constexpr std::size_t kMaxJpegScans = 100;

// Runs one decoding step. An image within the caps may still not fit into the memory
// at hand: an allocation failure inside the step becomes the error `message` rather
// than an exception that would end the decoding thread.
template <class Step>
auto catching_allocation_failure(std::string_view message, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return fail(std::string(message));
    }
}

// stb refuses large PNG images in its own header check with a vague reason; the size
// is read from the IHDR chunk first so that the limit error names it.
Status check_png_header_size(std::span<const std::uint8_t> bytes);
// PNG files of the common 8-bit forms (decode_png.cpp): nothing for the forms and the
// data it leaves to stb_image. Checks the size with check_png_header_size first.
std::optional<Result<DynamicImage>> decode_png_fast(std::span<const std::uint8_t> bytes);
// PNG, JPEG, GIF and BMP. A JPEG file's scans are counted first (check_jpeg_scans).
Result<DynamicImage> decode_stb(std::span<const std::uint8_t> bytes, ImageFormat format);
// Walks a JPEG file's markers and fails when it holds more than kMaxJpegScans scans
// (above), before any decoder reads it; anything else it leaves to the decoder.
Status check_jpeg_scans(std::span<const std::uint8_t> bytes);
// The uncompressed BMP forms written by encode_bmp (and most others' 8, 24 and 32-bit
// files); nothing for the forms it leaves to stb_image.
std::optional<Result<DynamicImage>> decode_bmp_fast(std::span<const std::uint8_t> bytes);
Result<DynamicImage> decode_pnm(std::span<const std::uint8_t> bytes);
Result<DynamicImage> decode_webp(std::span<const std::uint8_t> bytes);
Result<DynamicImage> decode_tiff(std::span<const std::uint8_t> bytes);

}  // namespace lib_utils::image::detail
