#pragma once
// The GUI's textures: images handed to the graphics system for drawing.
//
// `TextureRegistry` is the GUI's `lib_res::TextureUploader`: it uploads 8-bit RGBA
// images (straight alpha) with linear filtering, clamp-to-edge wrapping and no
// mipmaps, and frees them again. Uploads happen on the main thread only (an upload
// from another thread fails); a release from another thread is kept and carried out
// by the main thread at the start of the next frame (`collect_released`). An image
// wider or taller than the graphics system's largest texture is refused with an
// error before anything is uploaded.
//
// `upload_handle` gives a `TextureHandle` that frees its texture when the last copy
// of the handle goes; textures from `upload` are freed with `release`.
//
// A large image can go up in bands of rows over several frames, so that no frame
// waits for the whole of it: `begin_banded_upload` makes the texture (its content not
// yet set), each `continue_banded_upload` sends the next rows within a budget of bytes,
// and the texture is complete once every row is there. A texture released before that
// ends its upload with an error. A backend that cannot write rows takes the whole image
// at the start.
//
// A larger image still goes up as several textures, one per tile (`texture_tiles.hpp`):
// `begin_tiled_upload` cuts it into tiles and makes nothing yet; each
// `continue_tiled_upload` makes at most one tile's texture (a graphics system may fill a
// new texture's storage, which takes time in proportion to its size) and sends rows of
// the tile in hand within a budget of bytes. The image is complete, and drawn with
// `Painter::tiled_image`, once every tile's rows are there.
//
// The graphics calls are behind `TextureBackend`: the window installs the OpenGL one
// (`make_opengl_texture_backend`, with the window's GL context current); headless
// tests use a fake.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lib_gui/toolkit/texture_tiles.hpp"
#include "lib_res/image_context.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/dynamic_image.hpp"

namespace lib_gui {

using lib_res::TextureId;

// Rows of 8-bit pixels in memory: `rows` rows of `width` pixels of `channels` bytes (4:
// RGBA; 3: RGB, which a texture takes as opaque RGBA), each row starting `stride` bytes
// after the one before (rows of a wider image: a rectangle of it). `bytes` runs from the
// first row's first pixel to the last row's last pixel.
struct PixelRows {
    std::span<const std::uint8_t> bytes;
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    std::uint32_t channels = 4;
    std::size_t stride = 0;
    // The bytes of the pixels themselves, without what lies between the rows.
    std::size_t pixel_bytes() const { return std::size_t{width} * rows * channels; }
};

class TextureBackend {
public:
    virtual ~TextureBackend() = default;
    // A new texture of `width` × `height` RGBA pixels, rows from the top; 0 on failure.
    virtual std::uint64_t create(std::uint32_t width, std::uint32_t height,
                                 std::span<const std::uint8_t> rgba) = 0;
    virtual void destroy(std::uint64_t texture) = 0;
    virtual std::uint32_t max_texture_size() const = 0;

    // Whether the backend makes textures whose rows are written later (the two below).
    virtual bool writes_rows() const { return false; }
    // A new texture of `width` × `height` RGBA pixels whose content is set with
    // `write_rows`; 0 on failure.
    virtual std::uint64_t create_empty(std::uint32_t /*width*/, std::uint32_t /*height*/) { return 0; }
    // Sets whole rows of a texture `rows.width` pixels wide, from `first_row` down (0 is
    // the top), from `rows`; false on failure.
    virtual bool write_rows(std::uint64_t /*texture*/, std::uint32_t /*first_row*/, const PixelRows& /*rows*/) {
        return false;
    }
};

// The OpenGL textures of the current GL context (reads GL_MAX_TEXTURE_SIZE once).
std::unique_ptr<TextureBackend> make_opengl_texture_backend();

// The toolkit's texture id for a texture.
inline void* imgui_texture_id(TextureId id) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id.value));
}

class TextureRegistry;

// Shared ownership of one texture: the texture is freed when the last copy goes.
class TextureHandle {
public:
    TextureHandle() = default;
    TextureId id() const { return owner_ ? owner_->id : TextureId{}; }
    std::uint32_t width() const { return owner_ ? owner_->width : 0; }
    std::uint32_t height() const { return owner_ ? owner_->height : 0; }
    explicit operator bool() const { return owner_ != nullptr; }
    bool operator==(const TextureHandle& o) const { return id() == o.id(); }

private:
    friend class TextureRegistry;
    struct Owner {
        std::weak_ptr<TextureRegistry> registry;
        TextureId id;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        ~Owner();
    };
    explicit TextureHandle(std::shared_ptr<const Owner> owner) : owner_(std::move(owner)) {}
    std::shared_ptr<const Owner> owner_;
};

// An 8-bit RGBA or RGB image, or a rectangle of one, on its way into a texture
// (`TextureRegistry::begin_banded_upload`).
class BandedUpload {
public:
    BandedUpload() = default;
    // The texture; its content is complete once `complete()`.
    const TextureHandle& texture() const { return texture_; }
    bool complete() const { return image_ == nullptr || next_row_ >= region_.height; }
    // The rows sent so far, from the top.
    std::uint32_t rows_done() const { return next_row_; }

private:
    friend class TextureRegistry;
    TextureHandle texture_;
    std::shared_ptr<const lib_utils::image::DynamicImage> image_;  // null once complete
    PixelRect region_;  // the image's pixels the texture takes
    std::uint32_t next_row_ = 0;
};

// An image shown as one texture per tile, drawn with `Painter::tiled_image`.
struct TiledTexture {
    std::uint32_t width = 0;  // the whole image's
    std::uint32_t height = 0;
    std::vector<TextureTile> tiles;
    std::vector<TextureHandle> textures;  // the tiles' textures, in the tiles' order
};

// An image on its way into a tiled texture (`TextureRegistry::begin_tiled_upload`).
class TiledUpload {
public:
    TiledUpload() = default;
    // The tiles and the textures made so far (from the first tile on); the textures'
    // content is complete once `complete()`.
    const TiledTexture& texture() const { return texture_; }
    bool complete() const { return image_ == nullptr; }
    // The tiles whose texture has been made, from the first.
    std::size_t tiles_made() const { return texture_.textures.size(); }

private:
    friend class TextureRegistry;
    TiledTexture texture_;
    std::string name_;
    std::shared_ptr<const lib_utils::image::DynamicImage> image_;  // null once complete
    BandedUpload tile_;  // the rows of the latest tile made
};

class TextureRegistry final : public lib_res::TextureUploader,
                              public std::enable_shared_from_this<TextureRegistry> {
public:
    // The registry of the calling thread (the main thread).
    static std::shared_ptr<TextureRegistry> create(std::unique_ptr<TextureBackend> backend);
    ~TextureRegistry() override;

    lib_utils::Result<TextureId> upload(std::string_view name,
                                        const lib_utils::image::DynamicImage& image) override;
    // Raw RGBA pixels (width × height × 4 bytes).
    lib_utils::Result<TextureId> upload_rgba(std::string_view name, std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba);
    lib_utils::Result<TextureHandle> upload_handle(std::string_view name,
                                                   const lib_utils::image::DynamicImage& image);
    void release(TextureId id) override;
    std::uint32_t max_texture_size() const override;

    // Makes the texture of `image` (8-bit RGBA or RGB, sent as they are; other layouts
    // are converted to RGBA and sent whole at once) with the checks of `upload`; its rows
    // follow with `continue_banded_upload`.
    lib_utils::Result<BandedUpload> begin_banded_upload(std::string_view name,
                                                        std::shared_ptr<const lib_utils::image::DynamicImage> image);
    // Sends the next rows of `upload`: as many as `budget_bytes` of the image's pixels
    // hold, at least one. An error (and nothing sent) when the texture has been released meanwhile or
    // the graphics system refuses the rows. Nothing to do once complete.
    lib_utils::Status continue_banded_upload(BandedUpload& upload, std::size_t budget_bytes);
    // Cuts `image` into tiles whose textures are at most `max_tile_side` (and the largest
    // texture size) a side, without making any texture; one tile when it fits. 8-bit
    // RGBA or RGB pixels are sent as they are, other layouts converted to RGBA first. An
    // error when the image is empty, has too few pixels for its size, or cannot be cut.
    lib_utils::Result<TiledUpload> begin_tiled_upload(std::string_view name,
                                                      std::shared_ptr<const lib_utils::image::DynamicImage> image,
                                                      std::uint32_t max_tile_side);
    // Makes the next tile's texture once the rows of the one before are all sent (at
    // most one texture a call), then sends the next rows of the tile in hand as
    // `continue_banded_upload` does. An error (and nothing made or sent) when a texture
    // of the upload has been released meanwhile or the graphics system refuses.
    // Nothing to do once complete.
    lib_utils::Status continue_tiled_upload(TiledUpload& upload, std::size_t budget_bytes);
    // Whether `id` is a texture of this registry that has not been released.
    bool contains(TextureId id) const;

    // Frees the textures released from other threads. Main thread, between frames.
    void collect_released();

    std::size_t live_count() const;
    // The name a texture was uploaded under (empty for unknown ids).
    std::string name(TextureId id) const;

private:
    explicit TextureRegistry(std::unique_ptr<TextureBackend> backend);
    bool on_owner_thread() const { return std::this_thread::get_id() == owner_; }
    TextureHandle make_handle(TextureId id, std::uint32_t width, std::uint32_t height);
    // The texture of `region` of `image` (8-bit RGBA or RGB; any layout when the
    // backend takes whole images, which the region must then be), its rows to follow.
    lib_utils::Result<BandedUpload> begin_banded_region(std::string_view name,
                                                        std::shared_ptr<const lib_utils::image::DynamicImage> image,
                                                        PixelRect region);

    std::unique_ptr<TextureBackend> backend_;
    std::thread::id owner_;
    std::uint32_t max_size_ = 0;
    std::map<std::uint64_t, std::string> names_;  // main thread only
    mutable std::mutex released_mutex_;
    std::vector<TextureId> released_;  // from other threads
};

}  // namespace lib_gui
