/*
 * Uploads images to a graphics backend and keeps each live texture's name by id. An image goes up
 * in one call, in bands of rows, or as tiles that are each sent in bands; for the last two, a
 * caller begins the upload and repeats the matching continue call until it is complete. Handles
 * share an owner that releases the texture when the last of them goes. Textures are made, written
 * and destroyed only on the thread that created the registry; a release from elsewhere waits in a
 * queue for collect_released.
 */
#include "lib_gui/toolkit/textures.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "lib_utils/log.hpp"

namespace lib_gui {
namespace {
constexpr std::string_view kLogTarget = "lib_gui::textures";
}  // namespace

using lib_utils::Result;
using lib_utils::image::DynamicImage;
using lib_utils::image::PixelLayout;

TextureHandle::Owner::~Owner() {
    // Runs on whichever thread drops the last handle; release sorts out the threads. Once the
    // registry is gone the weak pointer no longer locks and there is nothing to do.
    if (auto registry = this->registry.lock()) registry->release(id);
}

// make_handle relies on weak_from_this, which stays empty unless a shared_ptr owns the registry.
std::shared_ptr<TextureRegistry> TextureRegistry::create(std::unique_ptr<TextureBackend> backend) {
    return std::shared_ptr<TextureRegistry>(new TextureRegistry(std::move(backend)));
}

// The thread that constructs the registry becomes its owner. Without a backend the largest size is
// 0, so upload_rgba turns every image down before it would call one.
TextureRegistry::TextureRegistry(std::unique_ptr<TextureBackend> backend)
    : backend_(std::move(backend)),
      owner_(std::this_thread::get_id()),
      max_size_(backend_ ? backend_->max_texture_size() : 0) {}

TextureRegistry::~TextureRegistry() {
    if (!on_owner_thread()) return;  // the graphics context is the main thread's
    // Emptying the queue first takes its ids out of names_, so the loop below does not destroy
    // them a second time.
    collect_released();
    for (const auto& [id, name] : names_) backend_->destroy(id);
}

std::uint32_t TextureRegistry::max_texture_size() const { return max_size_; }

Result<TextureId> TextureRegistry::upload_rgba(std::string_view name, std::uint32_t width,
                                               std::uint32_t height, std::span<const std::uint8_t> rgba) {
    if (!on_owner_thread()) {
        return lib_utils::fail("The texture {} can't be uploaded outside the main thread", name);
    }
    if (width == 0 || height == 0) return lib_utils::fail("The texture {} is empty", name);
    if (width > max_size_ || height > max_size_) {
        return lib_utils::fail("The texture {} ({} x {}) exceeds the largest texture size {}", name, width,
                               height, max_size_);
    }
    if (rgba.size() != std::size_t{width} * height * 4) {
        return lib_utils::fail("The texture {} has {} bytes for {} x {} pixels", name, rgba.size(), width,
                               height);
    }
    const std::uint64_t id = backend_->create(width, height, rgba);
    if (id == 0) return lib_utils::fail("The graphics system refused the texture {}", name);
    names_.insert_or_assign(id, std::string(name));
    return TextureId{id};
}

Result<TextureId> TextureRegistry::upload(std::string_view name, const DynamicImage& image) {
    if (image.layout == PixelLayout::Rgba8) {
        return upload_rgba(name, image.width, image.height, {image.pixels.data(), image.pixels.size()});
    }
    // Check the size before converting a picture that could never be shown.
    if (image.width > max_size_ || image.height > max_size_) {
        return lib_utils::fail("The texture {} ({} x {}) exceeds the largest texture size {}", name,
                               image.width, image.height, max_size_);
    }
    const DynamicImage rgba = lib_utils::image::to_rgba8(image);
    return upload_rgba(name, rgba.width, rgba.height, {rgba.pixels.data(), rgba.pixels.size()});
}

Result<TextureHandle> TextureRegistry::upload_handle(std::string_view name, const DynamicImage& image) {
    auto id = upload(name, image);
    if (!id) return std::unexpected(id.error());
    return make_handle(*id, image.width, image.height);
}

// Each call makes a separate owner, so call it once per texture: with two owners, the first to go
// would release the texture under the other's handles.
TextureHandle TextureRegistry::make_handle(TextureId id, std::uint32_t width, std::uint32_t height) {
    auto owner = std::make_shared<TextureHandle::Owner>();
    owner->registry = weak_from_this();
    owner->id = id;
    owner->width = width;
    owner->height = height;
    return TextureHandle(std::move(owner));
}

Result<BandedUpload> TextureRegistry::begin_banded_upload(std::string_view name,
                                                          std::shared_ptr<const DynamicImage> image) {
    if (!image) return lib_utils::fail("The texture {} has no image", name);
    // Read before the move below, since the order in which a call's arguments are set up is not
    // fixed.
    const PixelRect whole{0, 0, image->width, image->height};
    return begin_banded_region(name, std::move(image), whole);
}

// Returns either a finished upload or an empty texture for continue_banded_upload to fill. The
// first happens when the backend can't write rows or the layout needs converting. Callers pass an
// image that is not null and a region that lies inside it.
Result<BandedUpload> TextureRegistry::begin_banded_region(std::string_view name,
                                                          std::shared_ptr<const DynamicImage> image,
                                                          PixelRect region) {
    // 8-bit RGB rows go as they are: the graphics system widens them as it takes them.
    const bool rows_as_they_are = image->layout == PixelLayout::Rgba8 || image->layout == PixelLayout::Rgb8;
    const bool whole = region == PixelRect{0, 0, image->width, image->height};
    if (!backend_->writes_rows() || !rows_as_they_are) {
        BandedUpload upload;
        upload.region_ = region;
        upload.next_row_ = region.height;
        if (whole) {
            // The whole image at once (converted where needed).
            auto handle = upload_handle(name, *image);
            if (!handle) return std::unexpected(handle.error());
            upload.texture_ = std::move(*handle);
            return upload;
        }
        // A rectangle of 8-bit pixels, copied out as RGBA.
        if (!rows_as_they_are) return lib_utils::fail("The texture {} is a part of an image that is not RGBA", name);
        const std::size_t channels = image->layout == PixelLayout::Rgb8 ? 3 : 4;
        std::vector<std::uint8_t> rgba(std::size_t{region.width} * region.height * 4);
        std::uint8_t* to = rgba.data();
        for (std::uint32_t y = 0; y < region.height; ++y) {
            const std::uint8_t* from =
                image->pixels.data() + image->row_bytes() * (region.y + y) + std::size_t{region.x} * channels;
            for (std::uint32_t x = 0; x < region.width; ++x, from += channels, to += 4) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = channels == 4 ? from[3] : 255;
            }
        }
        auto id = upload_rgba(name, region.width, region.height, rgba);
        if (!id) return std::unexpected(id.error());
        upload.texture_ = make_handle(*id, region.width, region.height);
        return upload;
    }
    if (!on_owner_thread()) {
        return lib_utils::fail("The texture {} can't be uploaded outside the main thread", name);
    }
    const std::uint32_t width = region.width;
    const std::uint32_t height = region.height;
    if (width == 0 || height == 0) return lib_utils::fail("The texture {} is empty", name);
    if (width > max_size_ || height > max_size_) {
        return lib_utils::fail("The texture {} ({} x {}) exceeds the largest texture size {}", name, width, height,
                               max_size_);
    }
    // continue_banded_upload computes its offsets into the pixels from these sizes alone, so they
    // must agree here.
    if (image->pixels.size() != image->row_bytes() * image->height) {
        return lib_utils::fail("The texture {} has {} bytes for {} x {} pixels", name, image->pixels.size(),
                               image->width, image->height);
    }
    const std::uint64_t id = backend_->create_empty(width, height);
    if (id == 0) return lib_utils::fail("The graphics system refused the texture {}", name);
    // release destroys only ids it finds in names_, so the entry has to exist before a handle can
    // be dropped.
    names_.insert_or_assign(id, std::string(name));
    BandedUpload upload;
    upload.texture_ = make_handle(TextureId{id}, width, height);
    upload.image_ = std::move(image);
    upload.region_ = region;
    return upload;
}

// Sends the next band, at least one row however small the budget, so repeated calls come to an
// end. A refused band leaves next_row_ as it was, and the next call tries the same rows again.
lib_utils::Status TextureRegistry::continue_banded_upload(BandedUpload& upload, std::size_t budget_bytes) {
    if (upload.complete()) return lib_utils::ok();
    const TextureId id = upload.texture_.id();
    if (!on_owner_thread()) {
        return lib_utils::fail("The texture {} can't be uploaded outside the main thread", id.value);
    }
    // Another registry may use the same id number, so the handle must belong to this one as well
    // as be known here.
    const bool ours = upload.texture_.owner_ && upload.texture_.owner_->registry.lock().get() == this;
    if (!ours || !contains(id)) {
        return lib_utils::fail("The texture {} was released before its upload was complete", id.value);
    }
    const DynamicImage& image = *upload.image_;
    const PixelRect& region = upload.region_;
    const auto channels = static_cast<std::uint32_t>(lib_utils::image::bytes_per_pixel(image.layout));
    const std::size_t stride = image.row_bytes();
    const std::size_t region_row_bytes = std::size_t{region.width} * channels;
    const std::uint32_t left = region.height - upload.next_row_;
    // An RGBA region 1000 wide has rows of 4000 bytes: a budget of 10000 sends 2 rows, one of 100
    // still sends 1. At least one row is left here, as std::clamp needs.
    const auto rows = static_cast<std::uint32_t>(std::clamp<std::size_t>(budget_bytes / region_row_bytes, 1, left));
    const std::size_t first = stride * (region.y + upload.next_row_) + std::size_t{region.x} * channels;
    // The last row counts only the region's own bytes: 3 rows of 120 bytes at a stride of 400 span
    // 920. Three full strides could run past the end of the image for a region not at its left
    // edge.
    const PixelRows pixel_rows{{image.pixels.data() + first, stride * (rows - 1) + region_row_bytes},
                               region.width, rows, channels, stride};
    if (!backend_->write_rows(id.value, upload.next_row_, pixel_rows)) {
        return lib_utils::fail("The graphics system refused rows {} to {} of the texture {}", upload.next_row_,
                               upload.next_row_ + rows, name(id));
    }
    upload.next_row_ += rows;
    if (upload.complete()) upload.image_.reset();
    return lib_utils::ok();
}

// Makes no texture yet: it checks the image and plans the tiles, and continue_tiled_upload makes
// each texture when its turn comes.
Result<TiledUpload> TextureRegistry::begin_tiled_upload(std::string_view name, std::shared_ptr<const DynamicImage> image,
                                                        std::uint32_t max_tile_side) {
    if (!image) return lib_utils::fail("The texture {} has no image", name);
    if (!on_owner_thread()) {
        return lib_utils::fail("The texture {} can't be uploaded outside the main thread", name);
    }
    if (image->width == 0 || image->height == 0) return lib_utils::fail("The texture {} is empty", name);
    if (image->pixels.size() != image->row_bytes() * image->height) {
        return lib_utils::fail("The texture {} has {} bytes for {} x {} pixels", name, image->pixels.size(),
                               image->width, image->height);
    }
    TiledUpload upload;
    upload.texture_.width = image->width;
    upload.texture_.height = image->height;
    upload.texture_.tiles = texture_tiles(image->width, image->height, std::min(max_tile_side, max_size_));
    if (upload.texture_.tiles.empty()) {
        return lib_utils::fail("The texture {} ({} x {}) exceeds the largest texture size {}", name, image->width,
                               image->height, std::min(max_tile_side, max_size_));
    }
    // begin_banded_region refuses a part of any other layout, so the whole image is converted
    // once, and only after it is known to fit.
    if (image->layout != PixelLayout::Rgba8 && image->layout != PixelLayout::Rgb8) {
        image = std::make_shared<const DynamicImage>(lib_utils::image::to_rgba8(*image));
    }
    upload.name_ = std::string(name);
    upload.image_ = std::move(image);
    return upload;
}

// Each call works on one tile at most: it opens the next tile if the last is done, then sends one
// band. An image of 3 tiles thus needs at least 3 calls, and a backend that can't write rows gets
// a whole tile at once whatever the budget.
lib_utils::Status TextureRegistry::continue_tiled_upload(TiledUpload& upload, std::size_t budget_bytes) {
    if (upload.complete()) return lib_utils::ok();
    if (!on_owner_thread()) {
        return lib_utils::fail("The texture {} can't be uploaded outside the main thread", upload.name_);
    }
    for (const TextureHandle& made : upload.texture_.textures) {
        const bool ours = made.owner_ && made.owner_->registry.lock().get() == this;
        if (!ours || !contains(made.id())) {
            return lib_utils::fail("The texture {} was released before its upload was complete", made.id().value);
        }
    }
    std::vector<TextureHandle>& textures = upload.texture_.textures;
    if (textures.empty() || upload.tile_.complete()) {
        const std::size_t index = textures.size();
        const std::string name = upload.texture_.tiles.size() == 1 ? upload.name_
                                                                    : fmt::format("{} tile {}", upload.name_, index + 1);
        auto tile = begin_banded_region(name, upload.image_, upload.texture_.tiles[index].texture);
        if (!tile) return std::unexpected(tile.error());
        textures.push_back(tile->texture());
        upload.tile_ = std::move(*tile);
    }
    if (auto sent = continue_banded_upload(upload.tile_, budget_bytes); !sent) return sent;
    if (upload.tile_.complete() && textures.size() == upload.texture_.tiles.size()) {
        upload.image_.reset();
        upload.tile_ = BandedUpload{};
    }
    return lib_utils::ok();
}

// names_ is read without a lock, so ask only on the owner's thread. An id waiting in the release
// queue still counts as contained.
bool TextureRegistry::contains(TextureId id) const { return names_.contains(id.value); }

void TextureRegistry::release(TextureId id) {
    if (id.value == 0) return;
    if (!on_owner_thread()) {
        std::lock_guard lock(released_mutex_);
        released_.push_back(id);
        return;
    }
    // Destroying only what was still listed makes a second release of the same id do nothing.
    if (names_.erase(id.value) > 0) backend_->destroy(id.value);
}

// Belongs on the owner's thread: elsewhere release would only queue the ids again. The queue is
// swapped out under the lock and worked off without it, so threads dropping handles don't wait for
// the backend.
void TextureRegistry::collect_released() {
    std::vector<TextureId> released;
    {
        std::lock_guard lock(released_mutex_);
        released.swap(released_);
    }
    for (TextureId id : released) release(id);
}

std::size_t TextureRegistry::live_count() const { return names_.size(); }

std::string TextureRegistry::name(TextureId id) const {
    auto it = names_.find(id.value);
    return it == names_.end() ? std::string() : it->second;
}

}  // namespace lib_gui
