/*
 * Turns the bytes of an image file into pixels. The leading bytes alone choose the format, the
 * format chooses the decoder, and a caller that sets a longest side gets a larger image shrunk
 * afterwards. Decoding and shrinking each run inside a wrapper that is given the error text for
 * running out of memory, while other decoding errors are passed on as they are.
 */
#include "lib_utils/image/decode.hpp"

#include <cstring>

#include <fmt/format.h>

#include "lib_utils/image/decoders.hpp"
#include "lib_utils/image/limits.hpp"
#include "lib_utils/log.hpp"

namespace lib_utils::image {
namespace {

constexpr std::string_view kLogTarget = "lib_utils::image";

// The length test comes first so that the comparison stays inside the data; input that is too
// short, or empty, simply does not match.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
    if (bytes.size() < at + magic.size()) return false;
    return std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

}  // namespace

std::string_view format_name(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return "PNG";
        case ImageFormat::Jpeg: return "JPEG";
        case ImageFormat::Gif: return "GIF";
        case ImageFormat::WebP: return "WebP";
        case ImageFormat::Tiff: return "TIFF";
        case ImageFormat::Bmp: return "BMP";
        case ImageFormat::Pnm: return "PNM";
    }
    return "?";
}

std::optional<ImageFormat> guess_format(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::Png;
    if (starts_with(bytes, "\xff\xd8\xff"sv)) return ImageFormat::Jpeg;
    if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) return ImageFormat::Gif;
    // RIFF is a container that other kinds of file, such as WAV, use too. Bytes 4 to 7 hold a
    // size, so the kind is looked for at offset 8.
    if (starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8)) return ImageFormat::WebP;
    // The `sv` suffix keeps the zero byte in these literals: "II*\0"sv has four characters, where
    // a plain C string would end after three. The "+" forms are BigTIFF, in either byte order.
    if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv) ||
        starts_with(bytes, "II+\0"sv) || starts_with(bytes, "MM\0+"sv)) {
        return ImageFormat::Tiff;
    }
    // Two letters are all that marks a BMP, so other data that happens to begin with them is also
    // sent to the BMP decoder.
    if (starts_with(bytes, "BM"sv)) return ImageFormat::Bmp;
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7') {
        return ImageFormat::Pnm;
    }
    return std::nullopt;
}

Status check_image_size(std::uint64_t width, std::uint64_t height, PixelLayout layout) {
    if (width == 0 || height == 0) {
        return fail("The image has no pixels: {}x{}", width, height);
    }
    // The order matters: once both sides are known to fit in 32 bits, their product fits in 64, so
    // it cannot wrap round to a small number and pass the pixel limit.
    if (width > 0xFFFFFFFFull || height > 0xFFFFFFFFull || width * height > kMaxImagePixels) {
        return fail("The image is too large: {}x{} pixels, more than the limit of {} pixels",
                    width, height, kMaxImagePixels);
    }
    // A separate limit, because the same number of pixels takes more memory in a layout with more
    // or wider channels.
    const std::uint64_t bytes = width * height * static_cast<std::uint64_t>(bytes_per_pixel(layout));
    if (bytes > kMaxImageBytes) {
        return fail("The image is too large: {}x{} {} pixels need {} bytes, more than the limit of {} bytes",
                    width, height, layout_name(layout), bytes, kMaxImageBytes);
    }
    return ok();
}

namespace {

Result<DynamicImage> decode_as(std::span<const std::uint8_t> bytes, ImageFormat format) {
    switch (format) {
        case ImageFormat::Png:
            // When the fast decoder yields nothing, the same bytes go to the general one, whose
            // image or error is then the final outcome. BMP below works the same way.
            if (auto fast = detail::decode_png_fast(bytes)) return std::move(*fast);
            return detail::decode_stb(bytes, format);
        case ImageFormat::Jpeg:
        case ImageFormat::Gif: return detail::decode_stb(bytes, format);
        case ImageFormat::Bmp:
            if (auto fast = detail::decode_bmp_fast(bytes)) return std::move(*fast);
            return detail::decode_stb(bytes, format);
        case ImageFormat::Pnm: return detail::decode_pnm(bytes);
        case ImageFormat::WebP: return detail::decode_webp(bytes);
        case ImageFormat::Tiff: return detail::decode_tiff(bytes);
    }
    return fail("The image format could not be determined");
}

}  // namespace

Result<DynamicImage> decode_image(std::span<const std::uint8_t> bytes) {
    std::optional<ImageFormat> format = guess_format(bytes);
    if (!format) return fail("The image format could not be determined");
    // The message is formatted before decoding starts, so building it does not depend on memory
    // being left after a failure.
    return detail::catching_allocation_failure(
        fmt::format("Not enough memory to decode the {} image", format_name(*format)),
        [&] { return decode_as(bytes, *format); });
}

Result<DynamicImage> load_and_optimize_image(std::span<const std::uint8_t> bytes, std::uint32_t max_side) {
    Result<DynamicImage> image = decode_image(bytes);
    if (!image) return image;
    // One side over the limit is enough to shrink; an image within it on both sides is returned at
    // full size, never enlarged.
    if (image->width > max_side || image->height > max_side) {
        OVX_WARN("Drawing image is too large: {}x{}. Downscaling to max side length of {}",
                 image->width, image->height, max_side);
        auto [width, height] = fit_within(image->width, image->height, max_side, max_side);
        // The source image stays alive until the function returns, so both sizes are in memory at
        // once and this step can fail even after decoding succeeded.
        return detail::catching_allocation_failure("Not enough memory to shrink the image", [&]() -> Result<DynamicImage> {
            return resize_nearest(*image, width, height);
        });
    }
    return image;
}

}  // namespace lib_utils::image
