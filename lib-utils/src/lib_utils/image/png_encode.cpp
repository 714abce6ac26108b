/*
 * Encodes an image as a PNG file in memory. Samples wider than a byte are first converted, then
 * stb_image_write passes the finished bytes to a callback that appends them to the result.
 */
#include "lib_utils/image/png_encode.hpp"

#include <climits>

#include <stb_image_write.h>

namespace lib_utils::image {
namespace {

// `context` must be the `Bytes` that `encode_png` passes as `&out`; the cast trusts this.
void append_png_chunk(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Result<Bytes> encode_png(const DynamicImage& image) {
    const DynamicImage converted = bytes_per_sample(image.layout) == 1 ? DynamicImage{} : to_8bit(image);
    const DynamicImage& source = bytes_per_sample(image.layout) == 1 ? image : converted;
    const int channels = channel_count(source.layout);
    // The width bound keeps the stride within an `int`: 536870911 pixels of 4 channels make
    // 2147483644 bytes, just under `INT_MAX`.
    if (source.width == 0 || source.height == 0 || source.width > INT_MAX / 4 || source.height > INT_MAX ||
        source.pixels.size() != source.row_bytes() * source.height) {
        return fail("failed to write image to buffer");
    }
    Bytes out;
    const int ok = stbi_write_png_to_func(append_png_chunk, &out, static_cast<int>(source.width),
                                          static_cast<int>(source.height), channels, source.pixels.data(),
                                          static_cast<int>(source.row_bytes()));
    if (ok == 0 || out.empty()) return fail("failed to write image to buffer");
    return out;
}

}  // namespace lib_utils::image
