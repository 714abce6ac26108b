/*
 * Supplies two byte sources and two decoders and registers them on an ImageContext. A loader
 * answers nullopt when an address or its content is not its kind, which leaves the request to
 * another loader; once it has claimed a request, a failure comes back as an error instead. The
 * bytes found for an address are then what the decoders judge, by address ending or by leading
 * content.
 */
#include "lib_res/init.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "lib_utils/file_loader.hpp"
#include "lib_utils/image/decode.hpp"
#include "lib_utils/image/svg_raster.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/text.hpp"

namespace lib_res {
namespace {

constexpr std::string_view kLogTarget = "lib_res";

using lib_utils::Result;
using lib_utils::SharedBytes;
using lib_utils::image::DynamicImage;

// "bytes://" addresses: whatever was registered with ImageContext::include_bytes.
class IncludedBytesLoader final : public BytesLoader {
public:
    explicit IncludedBytesLoader(const ImageContext& context) : context_(context) {}
    std::optional<Result<SharedBytes>> load(std::string_view uri) override {
        if (!uri.starts_with("bytes://")) return std::nullopt;
        if (auto bytes = context_.included_bytes(uri)) return Result<SharedBytes>(*bytes);
        return Result<SharedBytes>(lib_utils::fail("Nothing is registered under {}", uri));
    }

private:
    // A plain reference because the context holds this loader through a shared_ptr; the context
    // must outlive it, and being non-movable (it has a mutex) it keeps its address.
    const ImageContext& context_;
};

// "file://" addresses: the file's bytes.
class FileBytesLoader final : public BytesLoader {
public:
    std::optional<Result<SharedBytes>> load(std::string_view uri) override {
        if (!uri.starts_with("file://")) return std::nullopt;
        auto file = lib_utils::file_loader::load_file(std::filesystem::path(std::string(uri.substr(7))));
        if (!file) return Result<SharedBytes>(std::unexpected(file.error()));
        return Result<SharedBytes>(lib_utils::share_bytes(std::move(file->bytes)));
    }
};

bool ends_with_svg(std::string_view uri) {
    // Without this check the subtraction below would wrap for a short address and substr would
    // throw.
    if (uri.size() < 4) return false;
    return lib_utils::text::ascii_lower(uri.substr(uri.size() - 4)) == ".svg";
}

// Content that starts like an SVG (or XML) document, after optional white space and
// a byte-order mark.
bool looks_like_svg(std::span<const std::uint8_t> bytes) {
    // Looks at no more than the first 512 bytes, so a long file is not scanned.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 512));
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    return text.starts_with("<svg") || text.starts_with("<?xml") || text.starts_with("<!--");
}

class SvgImageLoader final : public ImageLoader {
public:
    std::optional<Result<DynamicImage>> load(std::string_view uri, std::span<const std::uint8_t> bytes,
                                             const SizeHint& size) override {
        // Either sign is enough. An address ending in ".SVG" with other content is still claimed
        // here, and its failure is then a rasterizer error.
        if (!ends_with_svg(uri) && !looks_like_svg(bytes)) return std::nullopt;
        return lib_utils::image::rasterize_svg(bytes, size);
    }
};

class RasterImageLoader final : public ImageLoader {
public:
    std::optional<Result<DynamicImage>> load(std::string_view, std::span<const std::uint8_t> bytes,
                                             const SizeHint&) override {
        if (!lib_utils::image::guess_format(bytes)) return std::nullopt;
        return lib_utils::image::decode_image(bytes);
    }
};

}  // namespace

void init(ImageContext& context) {
    context.add_bytes_loader(std::make_shared<IncludedBytesLoader>(context));
    context.add_bytes_loader(std::make_shared<FileBytesLoader>());
    // Registered before the raster decoder, since the first loader that accepts the content wins.
    context.add_image_loader(std::make_shared<SvgImageLoader>());
    context.add_image_loader(std::make_shared<RasterImageLoader>());
    OVX_DEBUG("Installed image loaders");
}

}  // namespace lib_res
