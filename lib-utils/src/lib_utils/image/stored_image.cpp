/*
 * Packs a drawing image into a one-entry ZIP archive in memory and unpacks it again, once for SVG
 * bytes and once for raster images. Writing goes through a `ZipWriter` in a fixed order: start the
 * entry, write its bytes, finish the archive. Reading opens the archive, locates the entry by name
 * and reads it up to a size limit; a raster entry then goes on to the image decoder. Each step
 * returns its error at once, so later steps run only on good data.
 */
#include "lib_utils/image/stored_image.hpp"

#include "lib_utils/image/bmp.hpp"
#include "lib_utils/image/decode.hpp"
#include "lib_utils/image/decoders.hpp"
#include "lib_utils/image/limits.hpp"
#include "lib_utils/zip_archive.hpp"

namespace lib_utils::image {
namespace {

// Reading a stored image back may need more memory than there is at hand.
constexpr std::string_view kNoMemoryText = "Not enough memory to read the stored image";

}  // namespace

Result<Bytes> store_svg_image(std::span<const std::uint8_t> svg) {
    zip::ZipWriter writer;
    if (auto started = writer.start_entry(kSvgEntryName); !started) {
        // Starting and finishing the archive share this text, while a failing `write` has its own,
        // so the message tells which stage failed.
        return fail("SVG write error {}", started.error().what());
    }
    if (auto written = writer.write(svg); !written) {
        return fail("SVG compression error {}", written.error().what());
    }
    Result<Bytes> archive = writer.finish();
    if (!archive) return fail("SVG write error {}", archive.error().what());
    return archive;
}

Result<SharedBytes> restore_svg_image(std::span<const std::uint8_t> archive) {
    // The return type is spelled out because the returns below have different types
    // (`std::unexpected`, `fail`, the shared bytes), from which none could be deduced.
    return detail::catching_allocation_failure(kNoMemoryText, [&]() -> Result<SharedBytes> {
        Result<zip::ZipReader> reader = zip::ZipReader::open(archive);
        if (!reader) return std::unexpected(reader.error());
        Result<std::uint64_t> index = reader->locate(kSvgEntryName);
        if (!index) return fail("Error locating zipped svg data: {}", index.error().what());
        Result<Bytes> bytes = reader->read(*index, kMaxStoredEntryBytes);
        if (!bytes) return fail("Error reading zipped data: {}", bytes.error().what());
        return share_bytes(std::move(*bytes));
    });
}

Result<Bytes> store_dynamic_image(const DynamicImage& image) {
    zip::ZipWriter writer;
    if (auto started = writer.start_entry(kDynamicImageEntryName); !started) {
        return fail("Image write error {}", started.error().what());
    }
    Result<Bytes> bmp = encode_bmp(image);
    if (!bmp) return fail("Image write error {}", bmp.error().what());
    // The encoded BMP is moved into the writer, as nothing here needs it afterwards.
    if (auto written = writer.write(std::move(*bmp)); !written) {
        return fail("Image compression error {}", written.error().what());
    }
    Result<Bytes> archive = writer.finish();
    if (!archive) return fail("Image write error {}", archive.error().what());
    return archive;
}

Result<DynamicImage> restore_dynamic_image(std::span<const std::uint8_t> archive) {
    // Decoding runs inside the lambda too, so its allocations are covered along with those of
    // unzipping.
    return detail::catching_allocation_failure(kNoMemoryText, [&]() -> Result<DynamicImage> {
        Result<zip::ZipReader> reader = zip::ZipReader::open(archive);
        if (!reader) return std::unexpected(reader.error());
        Result<std::uint64_t> index = reader->locate(kDynamicImageEntryName);
        if (!index) return std::unexpected(index.error());
        Result<Bytes> bytes = reader->read(*index, kMaxStoredEntryBytes);
        if (!bytes) return std::unexpected(bytes.error());
        return decode_image(*bytes);
    });
}

}  // namespace lib_utils::image
