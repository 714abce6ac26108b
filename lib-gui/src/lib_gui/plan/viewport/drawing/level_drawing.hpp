#pragma once
// The drawing a level viewport shows under its plan, and the import of a new one: the
// imported drawing while it waits for its calibration, else the level's own drawing
// from the model, as a texture.
//
// An import shows the open panel; the picked file is read and decoded on a loader
// thread, which posts the outcome over the part's channel and wakes the loop; the frame
// takes it (`take_loaded`). The texture is built once and kept until marked dirty: its
// colour image (an SVG rasterised, a raster image converted) is made on a builder
// thread, and the upload happens on the main thread as tiles of at most
// `kDrawingTileSide` pixels a side, one tile's texture made a frame and its rows sent
// in bands, so that no frame waits for a whole large image. The threads own what they
// read (the file, a copy of the drawing's image handle, a model handle), so the part may
// go while they run. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/viewport/drawing/drawing_load.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/level/drawing.hpp"
#include "lib_utils/channel.hpp"
#include "lib_utils/file_loader.hpp"

namespace lib_gui {
class Context;
class Painter;
}  // namespace lib_gui

namespace lib_gui::plan::viewport {

// The extensions the drawing import offers: "png", "jpg", "jpeg", "webp", "tiff", "svg".
const std::vector<std::string>& drawing_import_extensions();
// The loader thread's work for import number `import` of `level`: the file read (or
// why it could not be), the "notice-drawing-loading" notice, the drawing decoded by its
// extension and its colour image made; a drawing whose colour image cannot be made is
// undecodable. Reads the model under its read lock only.
DrawingLoadOutcome load_drawing_for_level(std::uint64_t import, lib_utils::file_loader::LoadOutcome outcome,
                                          const lib_model::commands::ModelHandle& model,
                                          const lib_model::LevelKey& level);

class LevelDrawing {
public:
    LevelDrawing(lib_model::commands::ModelHandle model, lib_model::LevelKey level);

    // --- Import -------------------------------------------------------------------------

    // Starts an import: discards a drawing an earlier import left waiting and shows the
    // open panel ("drawing-image-files"); the picked file is read and decoded on a loader
    // thread. Main thread.
    void pick_and_load(Context& ctx);
    // What an import brought, taken one at a time by the frame (`take_loaded`).
    enum class Arrival : std::uint8_t {
        // A cancelled panel or an unreadable file (logged), or an undecodable file
        // ("notice-drawing-load-failed").
        Failed,
        // The drawing waits for its calibration, its texture on the way
        // ("notice-drawing-loaded").
        Loaded,
    };
    // The next outcome of the latest import the loader posted; earlier imports' are
    // dropped. None when nothing (more) has arrived.
    std::optional<Arrival> take_loaded(Context& ctx);

    // The imported drawing waiting for its calibration.
    bool has_pending() const { return pending_.has_value(); }
    void hold_pending(lib_model::level::drawing::Drawing drawing);
    std::optional<lib_model::level::drawing::Drawing> take_pending();
    // Drops the waiting drawing; when there was one, its texture goes and the level's
    // own is built again.
    void discard_pending();

    // Whether the drawing's calibration was confirmed since the level's drawing last
    // changed in the model.
    bool calibration_committed() const { return calibration_committed_; }
    void set_calibration_committed(bool committed) { calibration_committed_ = committed; }
    // The level's drawing changed in the model: nothing confirmed, the texture rebuilt.
    void level_drawing_changed();

    // --- Texture ------------------------------------------------------------------------

    // The texture to show: the waiting drawing's, else the level's drawing's. Rebuilt
    // when dirty; a new texture may take a few frames (`texture_building`), during which
    // the earlier one stays, and goes up in tiles (an SVG rasterised at most 8000 pixels
    // a side); shown once every tile is complete. The id stands for the whole drawing
    // (its first tile's texture).
    std::optional<TextureId> texture(Context& ctx);
    // The texture shown now, without building anything.
    std::optional<TextureId> current_texture() const { return texture_; }
    bool texture_building() const { return building_ || upload_.has_value(); }
    // Marks the texture to be rebuilt; whether it is.
    void mark_dirty() { dirty_ = true; }
    bool texture_dirty() const { return dirty_; }
    // Stops showing the texture (the tiles stay until the next build).
    void drop_texture() { texture_.reset(); }
    // The current texture's size in pixels; (0, 0) without one.
    lib_geometry::Vec2 texture_size() const;
    // Paints the texture stretched over `rect`, tile by tile.
    void paint(Painter& painter, const lib_geometry::Rect& rect) const;

private:
    // A finished colour image uploaded (or its error logged), and a new build started
    // for the current content.
    void install_image(Context& ctx, const std::string& name,
                       lib_utils::Result<std::shared_ptr<const lib_utils::image::DynamicImage>> image);
    void start_build(Context& ctx);
    // Makes the next tile's texture or sends the next band of rows (once a frame);
    // shows the drawing once complete.
    void continue_upload(Context& ctx);

    lib_model::commands::ModelHandle model_;
    lib_model::LevelKey level_;
    std::optional<lib_model::level::drawing::Drawing> pending_;
    bool calibration_committed_ = false;
    bool dirty_ = false;
    std::optional<TextureId> texture_;

    // Imports: the latest import's number and the loader threads' channel.
    std::uint64_t import_ = 0;
    std::pair<lib_utils::Sender<DrawingLoadOutcome>, lib_utils::Receiver<DrawingLoadOutcome>> loads_ =
        lib_utils::channel<DrawingLoadOutcome>();
    // The texture: the tiles that own it, the number of the content it was built for,
    // whether a build runs, and whether the current content has had its build.
    TiledTexture tiles_;
    std::uint64_t generation_ = 0;
    bool building_ = false;
    bool settled_ = false;
    // The texture on its way up, and the frame that made its latest tile or band.
    std::optional<TiledUpload> upload_;
    std::optional<std::uint64_t> upload_frame_;
    std::pair<lib_utils::Sender<DrawingImageBuild>, lib_utils::Receiver<DrawingImageBuild>> builds_ =
        lib_utils::channel<DrawingImageBuild>();
};

}  // namespace lib_gui::plan::viewport
