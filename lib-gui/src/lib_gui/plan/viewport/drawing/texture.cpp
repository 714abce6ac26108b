// The texture of the drawing a level viewport shows: the imported drawing while it
// waits for its calibration, else the level's own drawing from the model. Built once
// and kept until marked dirty; the colour image (an SVG rasterised, a raster image
// converted) is made on a builder thread, the upload happens on the main thread, tile
// by tile and in bands of rows over several frames so that no frame waits for a whole
// large image. A level's own drawing whose image cannot be made (a drawing beyond the
// planner's limits, kept in a project) shows nothing, and the user is told once, by
// the notice "notice-level-drawing-unreadable" naming the level.
#include <fmt/format.h>

#include <algorithm>

#include "lib_gui/plan/viewport/drawing/texture_upload.hpp"
#include "lib_gui/plan/viewport/drawing/level_drawing.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/fatal.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::plan::viewport {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::pathnet::level_viewport::drawing";

using lib_geometry::Rect;
using lib_geometry::Vec2;

// The texture name of the level's own drawing (an imported one waiting for its
// calibration is "level-{}-import").
std::string stored_drawing_texture_name(const lib_model::LevelKey& level) {
    return fmt::format("level-{}-drawing", level.uuid().to_string());
}

// Tells the user that the level's own drawing cannot be shown, naming the level (its
// key's text when the level is gone).
void announce_unshown_drawing(const lib_model::commands::ModelHandle& model, const lib_model::LevelKey& level,
                              const lib_utils::Error& error) {
    std::string name = level.uuid().to_string();
    {
        const auto read = model.read();
        if (const auto* found = read->levels.find(level)) name = found->code;
    }
    lib_log::Notice("notice-level-drawing-unreadable")
        .with_argument("level", name)
        .with_diagnostic(error.message)
        .emit(lib_utils::log::Level::Error);
}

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

void LevelDrawing::install_image(Context& ctx, const std::string& name,
                                 lib_utils::Result<std::shared_ptr<const lib_utils::image::DynamicImage>> image) {
    ++generation_;
    building_ = false;
    settled_ = true;
    dirty_ = false;
    tiles_ = TiledTexture{};
    texture_.reset();
    upload_.reset();
    if (!image) {
        // The level's own drawing: the one notice naming the level says it all.
        if (name == stored_drawing_texture_name(level_)) {
            announce_unshown_drawing(model_, level_, image.error());
        } else {
            OVX_ERROR("Can't build the drawing texture {}: {}", name, image.error().message);
        }
        return;
    }
    const auto& registry = ctx.textures();
    if (!registry) return;
    auto upload = registry->begin_tiled_upload(name, std::move(*image), kDrawingTileSide);
    if (!upload) {
        OVX_ERROR("Can't upload the drawing texture {}: {}", name, upload.error().message);
        return;
    }
    upload_ = std::move(*upload);
    upload_frame_.reset();
    continue_upload(ctx);  // the first tile in this frame: a small image is shown at once
}

void LevelDrawing::continue_upload(Context& ctx) {
    if (!upload_) return;
    const std::uint64_t frame = ctx.frame_number();
    if (upload_frame_ == frame) return;  // one tile or band a frame
    upload_frame_ = frame;
    const auto& registry = ctx.textures();
    const auto& made = upload_->texture().textures;
    const bool released = !registry || std::ranges::any_of(made, [&](const TextureHandle& texture) {
                              return !registry->contains(texture.id());
                          });
    auto sent = released ? lib_utils::Status(lib_utils::fail("the texture was released"))
                         : registry->continue_tiled_upload(*upload_, kDrawingUploadBandBytes);
    if (!sent) {
        OVX_ERROR("Can't upload the drawing texture: {}", sent.error().message);
        upload_.reset();
        // A texture released elsewhere is built again, as a dropped one is.
        if (released) settled_ = false;
        return;
    }
    if (!upload_->complete()) {
        ctx.request_repaint();
        return;
    }
    tiles_ = upload_->texture();
    texture_ = tiles_.textures.front().id();
    upload_.reset();
}

void LevelDrawing::start_build(Context& ctx) {
    // The texture shown so far stays until the new one is uploaded, so the plan does
    // not blink while an image is rasterised; it goes at once when nothing is left.
    const std::uint64_t generation = ++generation_;
    upload_.reset();  // made for content since replaced
    building_ = false;
    settled_ = true;
    dirty_ = false;
    std::optional<lib_model::level::drawing::DrawingImage> source;
    std::string name;
    if (pending_) {
        source = pending_->image;
        name = fmt::format("level-{}-import", level_.uuid().to_string());
    }
    if (!source) {
        const auto model = model_.read();
        const auto* level = model->levels.find(level_);
        if (level == nullptr || !level->drawing) {  // nothing to show, no message
            tiles_ = TiledTexture{};
            texture_.reset();
            return;
        }
        source = level->drawing->image;
        name = stored_drawing_texture_name(level_);
    }
    building_ = true;
    settled_ = false;
    // The image shares the drawing's pixels or bytes: the copy is cheap.
    auto build = [generation, name, image = std::move(*source)] {
        return DrawingImageBuild{generation, name, drawing_texture_image(image)};
    };
    const auto started = lib_utils::spawn_detached(
        [build, tx = builds_.first, repaint = ctx.repaint()]() mutable {
            (void)tx.send(build());
            repaint->request();
        });
    if (!started) {
        OVX_ERROR("Can't start the drawing texture builder: {}", started.error().message);
        (void)builds_.first.send(build());
    }
}

std::optional<TextureId> LevelDrawing::texture(Context& ctx) {
    while (auto built = builds_.second.try_recv()) {
        if (built->generation != generation_) continue;  // made for content since replaced
        install_image(ctx, built->name, std::move(built->image));
    }
    continue_upload(ctx);
    // The tiles follow the id: a texture dropped elsewhere is freed and rebuilt.
    const bool dropped = !tiles_.textures.empty() && (!texture_ || *texture_ != tiles_.textures.front().id());
    if (dropped) {
        tiles_ = TiledTexture{};
        texture_.reset();
        settled_ = false;
    }
    if (dirty_ || (!building_ && !settled_)) start_build(ctx);
    return texture_;
}

Vec2 LevelDrawing::texture_size() const {
    return Vec2{static_cast<float>(tiles_.width), static_cast<float>(tiles_.height)};
}

void LevelDrawing::paint(Painter& painter, const Rect& rect) const {
    if (!texture_) return;
    if (!tiles_.textures.empty() && tiles_.textures.front().id() == *texture_) painter.tiled_image(tiles_, rect);
}

}  // namespace lib_gui::plan::viewport
