#pragma once
// Images addressed by URI, decoded on demand: the image-loader registry through which
// embedded icons (SVG) and pictures (PNG) are drawn.
//
// Code that draws an embedded image registers its bytes once under a "bytes://"
// address (`include_bytes`), then asks for it by that address with a size hint; the
// registry finds the bytes with its bytes loaders ("bytes://" registrations,
// "file://" paths), decodes them with the first image loader that accepts them
// (raster files through lib_utils::image::decode_image, SVG documents through
// rasterize_svg) and keeps the 8-bit RGBA result for later requests.
//
// Texture upload is the GUI's business: it installs a `TextureUploader`, and
// `load_texture` then uploads each image once and hands out its texture id.
//
// All members are thread-safe; decoding happens on the calling thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/dynamic_image.hpp"
#include "lib_utils/image/svg_raster.hpp"

namespace lib_res {

// How large to draw a scalable image (raster images ignore it).
using SizeHint = lib_utils::image::SvgTarget;

// Finds the bytes behind an address; nothing when the address is not its kind.
class BytesLoader {
public:
    virtual ~BytesLoader() = default;
    virtual std::optional<lib_utils::Result<lib_utils::SharedBytes>> load(std::string_view uri) = 0;
};

// Decodes bytes into an image; nothing when it does not handle this content.
class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    virtual std::optional<lib_utils::Result<lib_utils::image::DynamicImage>> load(
        std::string_view uri, std::span<const std::uint8_t> bytes, const SizeHint& size) = 0;
};

struct TextureId {
    std::uint64_t value = 0;
    bool operator==(const TextureId&) const = default;
};

// Implemented by the GUI: registers an 8-bit RGBA image as a texture named `name`
// (linear filtering, clamp-to-edge wrapping, no mipmaps). Called on the GUI thread.
class TextureUploader {
public:
    virtual ~TextureUploader() = default;
    // Fails, uploading nothing, when either side exceeds `max_texture_size()`.
    virtual lib_utils::Result<TextureId> upload(std::string_view name,
                                                const lib_utils::image::DynamicImage& rgba) = 0;
    // Frees a texture that `upload` gave; unknown ids are ignored. GUI thread only.
    virtual void release(TextureId id) = 0;
    // The largest width and height a texture may have, in pixels.
    virtual std::uint32_t max_texture_size() const = 0;
};

using SharedImage = std::shared_ptr<const lib_utils::image::DynamicImage>;

class ImageContext {
public:
    // The "bytes://" registrations: `bytes` is served for `uri` from now on (replacing
    // any earlier registration and forgetting what was decoded from it).
    void include_bytes(std::string uri, lib_utils::SharedBytes bytes);
    // Drops what was decoded or uploaded for `uri`, so the next request loads it anew.
    void forget(std::string_view uri);

    void add_bytes_loader(std::shared_ptr<BytesLoader> loader);
    void add_image_loader(std::shared_ptr<ImageLoader> loader);
    bool has_image_loaders() const;
    void set_texture_uploader(std::shared_ptr<TextureUploader> uploader);

    // The image at `uri` as 8-bit RGBA, decoded once per address and size hint.
    lib_utils::Result<SharedImage> load_image(std::string_view uri, const SizeHint& size = lib_utils::image::SvgScale{});
    // The image at `uri` uploaded as a texture (once per address and size hint).
    lib_utils::Result<TextureId> load_texture(std::string_view uri, const SizeHint& size = lib_utils::image::SvgScale{});

    // The bytes registered under `uri` with include_bytes, if any.
    std::optional<lib_utils::SharedBytes> included_bytes(std::string_view uri) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, lib_utils::SharedBytes, std::less<>> included_;
    std::vector<std::shared_ptr<BytesLoader>> bytes_loaders_;
    std::vector<std::shared_ptr<ImageLoader>> image_loaders_;
    std::shared_ptr<TextureUploader> uploader_;
    std::map<std::string, SharedImage, std::less<>> images_;    // key: uri + size hint
    std::map<std::string, TextureId, std::less<>> textures_;    // key: uri + size hint
};

}  // namespace lib_res
