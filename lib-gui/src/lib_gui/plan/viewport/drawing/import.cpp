// Importing a level's drawing: the open panel on the main thread, reading and decoding
// (or rasterising) on the loader thread, and taking the result on the main thread,
// where the drawing waits for its calibration.
#include <fmt/format.h>

#include "lib_gui/plan/viewport/drawing/level_drawing.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::plan::viewport {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::pathnet::level_viewport::drawing";

using lib_model::level::drawing::Drawing;

// The level's code, or its key's text when the level is gone.
std::string level_name(const ModelHandle& model, const LevelKey& level) {
    const auto read = model.read();
    if (const auto* found = read->levels.find(level)) return found->code;
    return level.uuid().to_string();
}

}  // namespace

const std::vector<std::string>& drawing_import_extensions() {
    static const std::vector<std::string> extensions{"png", "jpg", "jpeg", "webp", "tiff", "svg"};
    return extensions;
}

DrawingLoadOutcome load_drawing_for_level(std::uint64_t import, lib_utils::file_loader::LoadOutcome outcome,
                                          const ModelHandle& model, const LevelKey& level) {
    if (!outcome) return DrawingLoadOutcome{import, DrawingLoadOutcome::NotRead{std::move(outcome).error()}};
    const std::string name = lib_utils::file_loader::file_name_from_path(outcome->path).value_or("");
    const std::string level_text = level_name(model, level);
    lib_log::Notice("notice-drawing-loading")
        .with_argument("level", level_text)
        .with_argument("name", name)
        .emit(lib_utils::log::Level::Info);
    auto drawing = Drawing::from_file_contents(outcome->path, outcome->bytes);
    // The file's bytes are not needed past this point (an SVG keeps its own copy).
    outcome->bytes = {};
    if (!drawing) return DrawingLoadOutcome{import, DrawingLoadOutcome::Undecodable{name, std::move(drawing).error()}};
    // A drawing whose image cannot be made (an SVG cut short, another document, a
    // compressed one that does not inflate) is refused like an undecodable file: it
    // could never be seen, calibrated or put into a report.
    auto image = drawing_texture_image(drawing->image);
    if (!image) return DrawingLoadOutcome{import, DrawingLoadOutcome::Undecodable{name, std::move(image).error()}};
    return DrawingLoadOutcome{import,
                              DrawingLoadOutcome::Loaded{std::move(*drawing), std::move(image), name, level_text}};
}

LevelDrawing::LevelDrawing(ModelHandle model, LevelKey level) : model_(std::move(model)), level_(level) {}

void LevelDrawing::pick_and_load(Context& ctx) {
    // A new import discards the drawing an earlier one left waiting, so a failed
    // import never leaves that one shown in place of the level's own.
    discard_pending();
    const std::uint64_t import = ++import_;
    auto picked = lib_utils::file_loader::pick_open_path(i18n::text(ctx, "drawing-image-files"),
                                                         drawing_import_extensions());
    auto repaint = ctx.repaint();
    if (!picked) {
        // Taken by the next frame, as a loader's outcome is.
        loads_.first.send(DrawingLoadOutcome{import, DrawingLoadOutcome::Cancelled{}});
        repaint->request();
        return;
    }
    lib_utils::file_loader::load_file_in_background(
        std::move(picked), [import, model = model_, level = level_, sender = loads_.first,
                            repaint](lib_utils::file_loader::LoadOutcome outcome) {
            sender.send(load_drawing_for_level(import, std::move(outcome), model, level));
            repaint->request();
        });
}

void LevelDrawing::hold_pending(Drawing drawing) { pending_ = std::move(drawing); }

std::optional<Drawing> LevelDrawing::take_pending() { return std::exchange(pending_, std::nullopt); }

void LevelDrawing::discard_pending() {
    if (!take_pending()) return;
    dirty_ = true;
    texture_.reset();
}

void LevelDrawing::level_drawing_changed() {
    calibration_committed_ = false;
    dirty_ = true;
}

std::optional<LevelDrawing::Arrival> LevelDrawing::take_loaded(Context& ctx) {
    while (auto got = loads_.second.try_recv()) {
        DrawingLoadOutcome outcome = std::move(*got);
        if (outcome.import != import_) continue;  // an import started later replaced it
        // A cancelled panel is no error (errors reach the user as toasts); a file that
        // cannot be opened or read is one, without a notice.
        if (outcome.is<DrawingLoadOutcome::Cancelled>()) {
            OVX_DEBUG("No drawing loaded: the open panel was cancelled");
            return Arrival::Failed;
        }
        if (auto* failed = outcome.get_if<DrawingLoadOutcome::NotRead>()) {
            OVX_ERROR("No drawing loaded: {}", failed->error.message);
            return Arrival::Failed;
        }
        if (auto* undecodable = outcome.get_if<DrawingLoadOutcome::Undecodable>()) {
            lib_log::Notice("notice-drawing-load-failed")
                .with_argument("name", undecodable->name)
                .with_diagnostic(undecodable->error.message)
                .emit(lib_utils::log::Level::Error);
            return Arrival::Failed;
        }
        auto& loaded = *outcome.get_if<DrawingLoadOutcome::Loaded>();
        pending_ = std::move(loaded.drawing);
        install_image(ctx, fmt::format("level-{}-import", level_.uuid().to_string()), std::move(loaded.image));
        calibration_committed_ = false;
        lib_log::Notice("notice-drawing-loaded")
            .with_argument("level", loaded.level)
            .with_argument("name", loaded.name)
            .emit(lib_utils::log::Level::Info);
        return Arrival::Loaded;
    }
    return std::nullopt;
}

}  // namespace lib_gui::plan::viewport
