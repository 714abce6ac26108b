// The texture of the drawing a level viewport shows: the imported drawing while it
// waits for its calibration, else the level's own drawing from the model. Built once
// and kept until marked dirty; the colour image (an SVG rasterised, a raster image
// converted) is made on a builder thread, the upload happens on the main thread, tile
// by tile and in bands of rows over several frames so that no frame waits for a whole
// large image.
#include <fmt/format.h>

#include <algorithm>

#include "lib_gui/plan/viewport/drawing/texture_upload.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/fatal.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::plan::viewport {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::pathnet::level_viewport::drawing";

}  // namespace

lib_utils::Result<std::shared_ptr<const lib_utils::image::DynamicImage>> drawing_texture_image(
    const lib_model::level::drawing::DrawingImage& image) {
    using lib_utils::image::PixelLayout;
    if (const auto* raster = image.get_if<lib_model::level::drawing::DynImage>();
        raster != nullptr && raster->image &&
        (raster->image->layout == PixelLayout::Rgb8 || raster->image->layout == PixelLayout::Rgba8)) {
        return raster->image;
    }
    auto colour = image.color_image();
    if (!colour) return std::unexpected(std::move(colour).error());
    return std::make_shared<const lib_utils::image::DynamicImage>(std::move(*colour));
}

void LevelViewport::install_drawing_image(Context& ctx, const std::string& name,
                                          lib_utils::Result<std::shared_ptr<const lib_utils::image::DynamicImage>> image) {
    ++texture_generation_;
    texture_building_ = false;
    texture_settled_ = true;
    drawing_texture_dirty->store(false);
    drawing_tiles_ = TiledTexture{};
    drawing_texture.reset();
    drawing_upload_.reset();
    if (!image) {
        OVX_ERROR("Can't build the drawing texture {}: {}", name, image.error().message);
        return;
    }
    const auto& registry = ctx.textures();
    if (!registry) return;
    auto upload = registry->begin_tiled_upload(name, std::move(*image), kDrawingTileSide);
    if (!upload) {
        OVX_ERROR("Can't upload the drawing texture {}: {}", name, upload.error().message);
        return;
    }
    drawing_upload_ = std::move(*upload);
    drawing_upload_frame_.reset();
    continue_drawing_upload(ctx);  // the first tile in this frame: a small image is shown at once
}

void LevelViewport::continue_drawing_upload(Context& ctx) {
    if (!drawing_upload_) return;
    const std::uint64_t frame = ctx.frame_number();
    if (drawing_upload_frame_ == frame) return;  // one tile or band a frame
    drawing_upload_frame_ = frame;
    const auto& registry = ctx.textures();
    const auto& made = drawing_upload_->texture().textures;
    const bool released = !registry || std::ranges::any_of(made, [&](const TextureHandle& texture) {
                              return !registry->contains(texture.id());
                          });
    auto sent = released ? lib_utils::Status(lib_utils::fail("the texture was released"))
                         : registry->continue_tiled_upload(*drawing_upload_, kDrawingUploadBandBytes);
    if (!sent) {
        OVX_ERROR("Can't upload the drawing texture: {}", sent.error().message);
        drawing_upload_.reset();
        // A texture released elsewhere is built again, as a dropped one is.
        if (released) texture_settled_ = false;
        return;
    }
    if (!drawing_upload_->complete()) {
        ctx.request_repaint();
        return;
    }
    drawing_tiles_ = drawing_upload_->texture();
    drawing_texture = drawing_tiles_.textures.front().id();
    drawing_upload_.reset();
}

void LevelViewport::start_drawing_texture_build(Context& ctx) {
    // The texture shown so far stays until the new one is uploaded, so the plan does
    // not blink while an image is rasterised; it goes at once when nothing is left.
    const std::uint64_t generation = ++texture_generation_;
    drawing_upload_.reset();  // made for content since replaced
    texture_building_ = false;
    texture_settled_ = true;
    std::optional<lib_model::level::drawing::DrawingImage> source;
    std::string name;
    {
        const auto slot = pending_drawing.read();
        drawing_texture_dirty->store(false);
        if (*slot) {
            source = (*slot)->image;
            name = fmt::format("level-{}-import", level_.uuid().to_string());
        }
    }
    if (!source) {
        const auto model = model_.read();
        const auto* level = model->levels.find(level_);
        if (level == nullptr || !level->drawing) {  // nothing to show, no message
            drawing_tiles_ = TiledTexture{};
            drawing_texture.reset();
            return;
        }
        source = level->drawing->image;
        name = fmt::format("level-{}-drawing", level_.uuid().to_string());
    }
    texture_building_ = true;
    texture_settled_ = false;
    // The image shares the drawing's pixels or bytes: the copy is cheap.
    auto build = [generation, name, image = std::move(*source)] {
        return DrawingImageBuild{generation, name, drawing_texture_image(image)};
    };
    const auto started = lib_utils::spawn_detached(
        [build, tx = texture_builds_.first, repaint = ctx.repaint()]() mutable {
            (void)tx.send(build());
            repaint->request();
        });
    if (!started) {
        OVX_ERROR("Can't start the drawing texture builder: {}", started.error().message);
        (void)texture_builds_.first.send(build());
    }
}

std::optional<TextureId> LevelViewport::level_drawing_texture(Context& ctx) {
    while (auto built = texture_builds_.second.try_recv()) {
        if (built->generation != texture_generation_) continue;  // made for content since replaced
        install_drawing_image(ctx, built->name, std::move(built->image));
    }
    continue_drawing_upload(ctx);
    // The tiles follow the id: a texture dropped elsewhere is freed and rebuilt.
    const bool dropped = !drawing_tiles_.textures.empty() &&
                         (!drawing_texture || *drawing_texture != drawing_tiles_.textures.front().id());
    if (dropped) {
        drawing_tiles_ = TiledTexture{};
        drawing_texture.reset();
        texture_settled_ = false;
    }
    if (drawing_texture_dirty->load() || (!texture_building_ && !texture_settled_)) start_drawing_texture_build(ctx);
    return drawing_texture;
}

Vec2 LevelViewport::drawing_texture_size() const {
    return Vec2{static_cast<float>(drawing_tiles_.width), static_cast<float>(drawing_tiles_.height)};
}

void LevelViewport::paint_drawing_texture(Painter& painter, const Rect& rect) const {
    if (!drawing_texture) return;
    if (!drawing_tiles_.textures.empty() && drawing_tiles_.textures.front().id() == *drawing_texture) {
        painter.tiled_image(drawing_tiles_, rect);
        return;
    }
    // A texture set from elsewhere: one texture over the whole rectangle.
    painter.image(*drawing_texture, rect, Rect{{0.0f, 0.0f}, {1.0f, 1.0f}});
}

}  // namespace lib_gui::plan::viewport
