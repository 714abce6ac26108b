/*
 * Builds small encoded images in memory, so that a test can start from pixels it knows. The stb
 * writers all feed one append callback, while the 16-bit PNG is put together chunk by chunk, with
 * zlib doing the compression and the checksums. TIFF takes a detour through a temporary file,
 * driven by a spec of its tags. Pixel input is expected as tightly packed rows, top row first.
 */
#pragma once
// Sample image files written in the tests with the encoders of the image libraries
// (stb_image_write, libwebp, libtiff) and by hand (16-bit PNG, GIF, PNM).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include "lib_utils/bytes.hpp"
#include "lib_utils/image/dynamic_image.hpp"
#include "test_support.hpp"

namespace samples {

using lib_utils::Bytes;
using lib_utils::image::DynamicImage;
using lib_utils::image::PixelLayout;

// stb may deliver one image in several calls, so each piece goes at the end and earlier ones stay.
// `context` must be the `Bytes*` handed to the stb writer.
inline void append_to(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    auto* p = static_cast<std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// The stride `width * channels` means rows without padding: an RGB row of 3 pixels takes 9 bytes.
inline Bytes png8(int width, int height, int channels, const Bytes& pixels) {
    Bytes out;
    stbi_write_png_to_func(append_to, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

// Even at quality 100 JPEG is lossy, so decoded pixels should be compared with a tolerance.
inline Bytes jpeg(int width, int height, int channels, const Bytes& pixels) {
    Bytes out;
    stbi_write_jpg_to_func(append_to, &out, width, height, channels, pixels.data(), 100);
    return out;
}

inline Bytes stb_bmp(int width, int height, int channels, const Bytes& pixels) {
    Bytes out;
    stbi_write_bmp_to_func(append_to, &out, width, height, channels, pixels.data());
    return out;
}

// Shifts by 24, 16, 8 and 0 put the high byte first on any host: 258 becomes 0, 0, 1, 2.
inline void put_be32(Bytes& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length field counts `data` alone, but the checksum also covers the four type letters, which
// is why both are joined in `body` first. Empty data still gives a 12-byte chunk.
inline void png_chunk(Bytes& out, const char* type, const Bytes& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put_be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

inline Bytes png_header(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    // The three zeros stand for deflate, the standard filter method and no interlacing.
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(bit_depth), static_cast<std::uint8_t>(color_type), 0, 0, 0});
    png_chunk(out, "IHDR", ihdr);
    return out;
}

// A 16-bit PNG; `channels` 1 (grey), 2 (grey + alpha), 3 (RGB) or 4 (RGBA).
inline Bytes png16(std::uint32_t width, std::uint32_t height, int channels, const std::vector<std::uint16_t>& samples) {
    const int color_type = channels == 1 ? 0 : channels == 2 ? 4 : channels == 3 ? 2 : 6;
    Bytes out = png_header(width, height, 16, color_type);
    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (std::uint32_t i = 0; i < width * channels; ++i) {
            std::uint16_t v = samples[y * width * channels + i];
            // PNG stores samples high byte first, so 0x1234 is written as 0x12, 0x34.
            raw.push_back(static_cast<std::uint8_t>(v >> 8));
            raw.push_back(static_cast<std::uint8_t>(v));
        }
    }
    // `size` goes in as the capacity of `packed` and comes back as the compressed length; without
    // the resize, unused bytes would end up in the IDAT chunk.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    png_chunk(out, "IDAT", packed);
    png_chunk(out, "IEND", {});
    return out;
}

// A 1 × 1 GIF whose one pixel is palette entry 0, red.
inline Bytes gif_red_pixel() {
    const unsigned char data[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                                  0xFF, 0, 0, 0, 0, 0,  // palette: red, black
                                  ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,  // image descriptor
                                  2, 2, 0x44, 0x01, 0,  // LZW: minimum code size 2, one block
                                  ';'};
    return Bytes(std::begin(data), std::end(data));
}

// libwebp allocates `output`, so the bytes are copied out before WebPFree releases them. With 4
// channels the colour under fully transparent pixels may change, because this simple API does not
// preserve it.
inline Bytes webp_lossless(int width, int height, int channels, const Bytes& pixels) {
    std::uint8_t* output = nullptr;
    std::size_t size = channels == 4
                           ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &output)
                           : WebPEncodeLosslessRGB(pixels.data(), width, height, width * 3, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

struct TiffSpec {
    std::uint32_t width = 2;
    std::uint32_t height = 2;
    std::uint16_t samples = 3;
    std::uint16_t bits = 8;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint16_t sample_format = SAMPLEFORMAT_UINT;
    std::uint16_t extra_alpha = 0;  // 0, or EXTRASAMPLE_UNASSALPHA / EXTRASAMPLE_ASSOCALPHA
    std::vector<std::uint16_t> colormap{};  // 3 × 2^bits entries for palette images
};

// Writes a TIFF through libtiff (to a temporary file) and returns its bytes.
inline Bytes tiff(const TiffSpec& layout, const Bytes& raster) {
    test_support::TempDir dir;
    const auto path = dir / "sample.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, layout.sample_format);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, layout.height);
    if (layout.extra_alpha) {
        std::uint16_t extra = layout.extra_alpha;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // Set after the bit depth, because libtiff works out from that how many entries to read
    // through each pointer.
    if (!layout.colormap.empty()) {
        std::vector<std::uint16_t> map = layout.colormap;
        // The map holds all reds, then all greens, then all blues: for 4 bits, 48 entries give n =
        // 16.
        std::size_t n = map.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
    }
    // Rows are padded to whole bytes: 3 grey pixels of 4 bits are 12 bits, so (12 + 7) / 8 = 2
    // bytes. `raster` must hold `height` such rows.
    const std::size_t row = (std::size_t{layout.width} * layout.samples * layout.bits + 7) / 8;
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        // libtiff takes a non-const buffer, so it gets a copy of the row.
        Bytes line(raster.begin() + y * row, raster.begin() + (y + 1) * row);
        TIFFWriteScanline(tif, line.data(), y, 0);
    }
    // Closing writes out what is still buffered, so it has to come before the file is read back.
    TIFFClose(tif);
    return test_support::read_file(path);
}

// Copies the values in the host's byte order, so T must be trivially copyable.
template <class T>
Bytes raw_bytes(const std::vector<T>& values) {
    Bytes out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

inline DynamicImage img(std::uint32_t width, std::uint32_t height, PixelLayout layout, Bytes pixels) {
    return DynamicImage{width, height, layout, std::move(pixels)};
}

}  // namespace samples
