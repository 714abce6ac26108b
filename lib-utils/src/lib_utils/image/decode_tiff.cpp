// TIFF through libtiff, read from memory. Grey and RGB images of 8 or 16 bits a sample
// (with or without alpha) and RGB of 32-bit floats keep their layout; every other
// kind (palette, YCbCr, CMYK, 1-bit, tiled, planar ...) goes through libtiff's RGBA
// reader and becomes 8-bit grey, RGB or RGBA.
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <cstring>
#include <string>
#include <algorithm>

#include <tiffio.h>

#include "lib_utils/image/decoders.hpp"
#include "lib_utils/image/limits.hpp"

namespace lib_utils::image::detail {
namespace {

// The state behind libtiff's callbacks: one object serves as the file handle and as the error
// handler's user data. It only views the bytes, so the caller's buffer must outlive the decoding.
struct Memory {
    std::span<const std::uint8_t> bytes;
    toff_t pos = 0;
    std::string first_error;
};

// Gives a short count near the end and 0 at or past it: with 10 bytes, position 8 and a request
// for 4, it copies 2. Testing the position first also keeps the subtraction below from wrapping.
tmsize_t read_proc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* m = static_cast<Memory*>(handle);
    if (size <= 0 || m->pos >= m->bytes.size()) return 0;
    auto n = static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(size), m->bytes.size() - m->pos));
    std::memcpy(buffer, m->bytes.data() + m->pos, static_cast<std::size_t>(n));
    m->pos += static_cast<toff_t>(n);
    return n;
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }

// Unsigned addition makes the wrapped offset come out right: from position 100, an offset of 2^64
// - 4 lands on 96. A position past the end is accepted here, and read_proc then returns 0.
toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<Memory*>(handle);
    toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->bytes.size() : 0;
    // Offsets arrive unsigned; a negative relative offset wraps around.
    m->pos = base + offset;
    return m->pos;
}

// There is nothing to release, because the bytes belong to the caller.
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<Memory*>(handle)->bytes.size(); }
// Returning 0 says that no mapping is available, so libtiff fetches its data through read_proc.
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

// Keeps only the first message, since later ones are often mere consequences of it. Text beyond
// the 512-byte buffer is cut off by vsnprintf.
int on_error(TIFF*, void* user_data, const char* module, const char* format, va_list args) {
    auto* m = static_cast<Memory*>(user_data);
    if (m->first_error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        m->first_error = module && *module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1;  // handled: nothing goes to standard error
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Prefers libtiff's own message; the fallback serves where a call failed without reporting
// anything.
std::unexpected<Error> tiff_error(const Memory& memory, std::string_view fallback) {
    return fail("Format error decoding TIFF: {}",
                memory.first_error.empty() ? std::string(fallback) : memory.first_error);
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// Names the layout whose samples match the file's as they stand, or nothing when libtiff has to
// convert. Min-is-white grey is not matched, because its values run the other way and would come
// out inverted.
std::optional<PixelLayout> direct_layout(std::uint16_t photometric, std::uint16_t samples,
                                         std::uint16_t bits, std::uint16_t format) {
    const bool uint_format = format == SAMPLEFORMAT_UINT;
    if (photometric == PHOTOMETRIC_MINISBLACK && uint_format && (samples == 1 || samples == 2)) {
        if (bits == 8) return samples == 1 ? PixelLayout::L8 : PixelLayout::La8;
        if (bits == 16) return samples == 1 ? PixelLayout::L16 : PixelLayout::La16;
    }
    if (photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4)) {
        if (uint_format && bits == 8) return samples == 3 ? PixelLayout::Rgb8 : PixelLayout::Rgba8;
        if (uint_format && bits == 16) return samples == 3 ? PixelLayout::Rgb16 : PixelLayout::Rgba16;
        if (format == SAMPLEFORMAT_IEEEFP && bits == 32) {
            return samples == 3 ? PixelLayout::Rgb32F : PixelLayout::Rgba32F;
        }
    }
    return std::nullopt;
}

}  // namespace

Result<DynamicImage> decode_tiff(std::span<const std::uint8_t> bytes) {
    // Declared before `tif` so that it is destroyed after it: TIFFClose still calls back with this
    // handle.
    Memory memory{bytes, 0, {}};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // Caps any single allocation libtiff makes, so that a damaged file with huge counts in its
    // tags fails instead of taking the memory.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxImageBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, &memory);
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "rm", &memory, read_proc, write_proc,
                                                            seek_proc, close_proc, size_proc, map_proc,
                                                            unmap_proc, options));
    // libtiff has copied the settings while opening, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (!tif) return tiff_error(memory, "the file could not be opened");

    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height)) {
        return tiff_error(memory, "the image size is missing");
    }
    std::uint16_t samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    // The defaulted getter fills in the standard's value where a tag is absent, for example one
    // sample of one bit.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    // This tag has no default in libtiff, so a file without it is read as grey with black at zero.
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t extra_count = 0;
    std::uint16_t* extra_types = nullptr;
    // The array of types stays libtiff's property: it must not be freed and is valid only while
    // `tif` is open.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra_types);
    const bool alpha = extra_count > 0;
    const bool associated_alpha = alpha && extra_types && extra_types[0] == EXTRASAMPLE_ASSOCALPHA;

    std::optional<PixelLayout> direct = direct_layout(photometric, samples, bits, format);
    // A matching layout is not enough for reading by scan line. Tiled files have no scan lines,
    // separate planes give one channel at a time, and associated alpha means colours already
    // multiplied by alpha, which the RGBA path below undoes.
    if (direct && (TIFFIsTiled(tif.get()) || planar != PLANARCONFIG_CONTIG || extra_count > 1 ||
                   associated_alpha)) {
        direct.reset();
    }

    if (direct) {
        if (auto fits = check_image_size(width, height, *direct); !fits) return std::unexpected(fits.error());
        DynamicImage image = DynamicImage::blank(width, height, *direct);
        const std::size_t row = image.row_bytes();
        // TIFFReadScanline writes as many bytes as libtiff computes for a line, without knowing
        // the buffer's size. Any difference from the image's row would overrun the buffer or shift
        // the rows.
        if (static_cast<std::uint64_t>(TIFFScanlineSize64(tif.get())) != row) {
            return tiff_error(memory, "unexpected scan line size");
        }
        // Rows are read from the top down because compressed strips can only be decoded in
        // sequence.
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif.get(), image.pixels.data() + std::size_t{y} * row, y, 0) < 0) {
                return tiff_error(memory, "the image data is corrupt");
            }
        }
        return image;
    }

    // Everything else through the RGBA reader.
    if (auto fits = check_image_size(width, height, PixelLayout::Rgba8); !fits) {
        return std::unexpected(fits.error());
    }
    char message[1024] = {};
    // libtiff writes its reason into a buffer that it expects to hold 1024 bytes.
    if (!TIFFRGBAImageOK(tif.get(), message)) {
        return fail("Format error decoding TIFF: {}", message[0] ? message : "unsupported image");
    }
    DynamicImage rgba = DynamicImage::blank(width, height, PixelLayout::Rgba8);
    auto* raster = reinterpret_cast<std::uint32_t*>(rgba.pixels.data());
    // The orientation argument asks for the top row first; the plain TIFFReadRGBAImage would put
    // the bottom row first.
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster, ORIENTATION_TOPLEFT, 0)) {
        return tiff_error(memory, "the image data is corrupt");
    }
    // libtiff packs each pixel as A<<24 | B<<16 | G<<8 | R; write it as R, G, B, A bytes.
    for (std::size_t i = 0; i < rgba.pixel_count(); ++i) {
        std::uint32_t v;
        // The whole word is copied out first, because `p` points at the same four bytes and the
        // writes below replace them.
        std::memcpy(&v, rgba.pixels.data() + i * 4, 4);
        std::uint8_t* p = rgba.pixels.data() + i * 4;
        p[0] = static_cast<std::uint8_t>(TIFFGetR(v));
        p[1] = static_cast<std::uint8_t>(TIFFGetG(v));
        p[2] = static_cast<std::uint8_t>(TIFFGetB(v));
        p[3] = static_cast<std::uint8_t>(TIFFGetA(v));
        // The RGBA reader premultiplies colours by alpha; images here carry them straight.
        if (alpha && p[3] != 0 && p[3] != 255) {
            for (int c = 0; c < 3; ++c) {
                // Divides with rounding: a stored 64 under alpha 128 gives (64 * 255 + 64) / 128 =
                // 128. The cap at 255 covers a colour larger than its alpha. Alpha 0 is left out
                // above because it would divide by zero, and 255 because nothing would change.
                p[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + p[3] / 2u) / p[3]));
            }
        }
    }
    // Extra samples are not colour, so grey with alpha has 2 - 1 = 1 and counts as grey too. The
    // RGBA reader sets R, G and B alike for such files, so one of them is enough below.
    const bool grey = samples - extra_count == 1 &&
                      (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    // From here on an image that is not grey has no alpha, which is why the other layout is plain
    // Rgb8.
    if (alpha && !grey) return rgba;
    DynamicImage out = DynamicImage::blank(width, height,
                                           grey ? (alpha ? PixelLayout::La8 : PixelLayout::L8)
                                                : PixelLayout::Rgb8);
    const int channels = channel_count(out.layout);
    for (std::size_t i = 0; i < rgba.pixel_count(); ++i) {
        const std::uint8_t* p = rgba.pixels.data() + i * 4;
        std::uint8_t* o = out.pixels.data() + i * channels;
        if (grey) {
            o[0] = p[0];
            if (alpha) o[1] = p[3];
        } else {
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
        }
    }
    return out;
}

}  // namespace lib_utils::image::detail
