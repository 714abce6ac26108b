// WebP (still images) through libwebp.
#include <webp/decode.h>

#include "lib_utils/image/decoders.hpp"

namespace lib_utils::image::detail {
namespace {

// The switch has no default, so a compiler can warn about a status it does not list; a value
// outside the enumeration falls through to the last line.
std::string_view status_text(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OK: return "ok";
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
        case VP8_STATUS_SUSPENDED: return "suspended";
        case VP8_STATUS_USER_ABORT: return "user abort";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
    }
    return "unknown error";
}

}  // namespace

Result<DynamicImage> decode_webp(std::span<const std::uint8_t> bytes) {
    WebPBitstreamFeatures features;
    // Parses only the header, so animation, alpha and size are known before any pixel memory is
    // taken.
    VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK) return fail("Format error decoding WebP: {}", status_text(status));
    if (features.has_animation) return fail("Format error decoding WebP: animated images are not supported");
    const PixelLayout layout = features.has_alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
    // Must come before the casts to unsigned types, which would turn a negative side into a huge
    // one.
    if (features.width <= 0 || features.height <= 0) return fail("Format error decoding WebP: invalid size");
    if (auto fits = check_image_size(static_cast<std::uint64_t>(features.width),
                                     static_cast<std::uint64_t>(features.height), layout);
        !fits) {
        return std::unexpected(fits.error());
    }
    // The pixels are decoded straight into the image's own buffer, with no copy in between. The
    // layout sets its size: 100 by 50 pixels take 15000 bytes as RGB and 20000 as RGBA.
    DynamicImage image = DynamicImage::blank(static_cast<std::uint32_t>(features.width),
                                             static_cast<std::uint32_t>(features.height), layout);
    const int stride = static_cast<int>(image.row_bytes());
    // The choice must follow the same flag as the layout, since the two functions write four and
    // three bytes a pixel. libwebp also gets the buffer size and returns null when the data cannot
    // be decoded or would not fit.
    std::uint8_t* done =
        features.has_alpha
            ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(), stride)
            : WebPDecodeRGBInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(), stride);
    if (!done) return fail("Format error decoding WebP: the image data is corrupt");
    return image;
}

}  // namespace lib_utils::image::detail
