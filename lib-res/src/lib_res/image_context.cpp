/*
 * Turns URIs into decoded images and uploaded textures, caching both under a key built from the
 * URI and the size hint. A texture request that misses its cache goes through the image path:
 * bytes loaders are tried first, then image loaders, then the result is converted to RGBA8 and
 * handed to the uploader. The caches, loader lists and uploader share one mutex, which is released
 * while loaders and the uploader run.
 */
#include "lib_res/image_context.hpp"

#include <variant>

#include <fmt/core.h>

namespace lib_res {
namespace {

using lib_utils::Result;
using lib_utils::image::DynamicImage;

// The hint's kind is part of the key, so a fit of 64 gives "a.svg#fit=64" and an exact 64 by 64
// gives "a.svg#size=64x64", cached separately.
std::string cache_key(std::string_view uri, const SizeHint& size) {
    return std::visit(
        [&](const auto& hint) -> std::string {
            using T = std::decay_t<decltype(hint)>;
            if constexpr (std::is_same_v<T, lib_utils::image::SvgScale>) {
                return fmt::format("{}#scale={}", uri, hint.factor);
            } else if constexpr (std::is_same_v<T, lib_utils::image::SvgFit>) {
                return fmt::format("{}#fit={}", uri, hint.max_side);
            } else {
                return fmt::format("{}#size={}x{}", uri, hint.width, hint.height);
            }
        },
        size);
}

// Requiring '#' right after the prefix stops "a.png" from matching "a.png2#fit=64", where index 5
// holds '2'.
bool key_has_uri(const std::string& key, std::string_view uri) {
    return key.size() > uri.size() && key.compare(0, uri.size(), uri) == 0 && key[uri.size()] == '#';
}

template <class Map>
void erase_uri(Map& map, std::string_view uri) {
    for (auto it = map.begin(); it != map.end();) {
        // Erasing invalidates the iterator, so the loop continues from the one erase returns.
        it = key_has_uri(it->first, uri) ? map.erase(it) : std::next(it);
    }
}

}  // namespace

void ImageContext::include_bytes(std::string uri, lib_utils::SharedBytes bytes) {
    std::lock_guard lock(mutex_);
    erase_uri(images_, uri);
    erase_uri(textures_, uri);
    // The move comes last because both erasures above still read uri.
    included_[std::move(uri)] = std::move(bytes);
}

// Drops every cached size of the URI but keeps its included bytes.
void ImageContext::forget(std::string_view uri) {
    std::lock_guard lock(mutex_);
    erase_uri(images_, uri);
    erase_uri(textures_, uri);
}

void ImageContext::add_bytes_loader(std::shared_ptr<BytesLoader> loader) {
    std::lock_guard lock(mutex_);
    bytes_loaders_.push_back(std::move(loader));
}

void ImageContext::add_image_loader(std::shared_ptr<ImageLoader> loader) {
    std::lock_guard lock(mutex_);
    image_loaders_.push_back(std::move(loader));
}

bool ImageContext::has_image_loaders() const {
    std::lock_guard lock(mutex_);
    return !image_loaders_.empty();
}

void ImageContext::set_texture_uploader(std::shared_ptr<TextureUploader> uploader) {
    std::lock_guard lock(mutex_);
    uploader_ = std::move(uploader);
    // Cached ids came from the previous uploader. Decoded images stay, so they can be uploaded
    // again without decoding.
    textures_.clear();
}

std::optional<lib_utils::SharedBytes> ImageContext::included_bytes(std::string_view uri) const {
    std::lock_guard lock(mutex_);
    auto it = included_.find(uri);
    if (it == included_.end()) return std::nullopt;
    return it->second;
}

Result<SharedImage> ImageContext::load_image(std::string_view uri, const SizeHint& size) {
    const std::string key = cache_key(uri, size);
    std::vector<std::shared_ptr<BytesLoader>> bytes_loaders;
    std::vector<std::shared_ptr<ImageLoader>> image_loaders;
    {
        std::lock_guard lock(mutex_);
        if (auto it = images_.find(key); it != images_.end()) return it->second;
        // Copying the shared pointers keeps the loaders alive after unlocking, and lets a loader
        // call included_bytes, which takes the same mutex.
        bytes_loaders = bytes_loaders_;
        image_loaders = image_loaders_;
    }
    if (image_loaders.empty()) return lib_utils::fail("No image loaders are installed");

    std::optional<Result<lib_utils::SharedBytes>> bytes;
    for (const auto& loader : bytes_loaders) {
        // An empty optional means the loader declines and the next is tried; an error counts as an
        // answer and ends the search. Failures are not cached, so a later call tries again.
        bytes = loader->load(uri);
        if (bytes) break;
    }
    if (!bytes) return lib_utils::fail("No bytes loader handles {}", uri);
    if (!*bytes) return std::unexpected(bytes->error());

    for (const auto& loader : image_loaders) {
        auto decoded = loader->load(uri, lib_utils::as_span(**bytes), size);
        if (!decoded) continue;
        if (!*decoded) return std::unexpected(decoded->error());
        auto image = std::make_shared<const DynamicImage>(lib_utils::image::to_rgba8(**decoded));
        std::lock_guard lock(mutex_);
        images_[key] = image;
        return SharedImage(image);
    }
    return lib_utils::fail("No image loader handles {}", uri);
}

Result<TextureId> ImageContext::load_texture(std::string_view uri, const SizeHint& size) {
    const std::string key = cache_key(uri, size);
    std::shared_ptr<TextureUploader> uploader;
    {
        std::lock_guard lock(mutex_);
        if (auto it = textures_.find(key); it != textures_.end()) return it->second;
        uploader = uploader_;
    }
    if (!uploader) return lib_utils::fail("No texture uploader is installed");
    // The lock must be released by here, since load_image takes it itself.
    Result<SharedImage> image = load_image(uri, size);
    if (!image) return std::unexpected(image.error());
    Result<TextureId> texture = uploader->upload(key, **image);
    if (!texture) return texture;
    std::lock_guard lock(mutex_);
    textures_[key] = *texture;
    return texture;
}

}  // namespace lib_res
