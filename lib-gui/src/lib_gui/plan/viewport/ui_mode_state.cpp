// The viewport's modes: its input modes (input/input_modes.hpp) reached through the
// viewport as their host, a new sign face's first step, a split's geometry, and an
// unconfirmed calibration abandoned.
#include "lib_gui/plan/viewport/input/input_modes.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/plan/viewport/viewport_mode_host.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::messenger::Msg;

}  // namespace

void LevelViewport::set_ui_mode(Context& ctx, UiMode mode) {
    ViewportModeHost host{*this};
    modes_.change(ctx, host, std::move(mode));
}

void LevelViewport::exit_ui_mode(Context& ctx) {
    ViewportModeHost host{*this};
    modes_.change(ctx, host, std::nullopt);
}

void LevelViewport::handle_pan_start_stop(Context& ctx, const FrameInput& input) {
    ViewportModeHost host{*this};
    modes_.handle_pan_start_stop(ctx, host, input);
}

void LevelViewport::handle_gesture_pan(const FrameInput& input) {
    ViewportModeHost host{*this};
    modes_.handle_gesture_pan(host, input);
}

lib_utils::Status LevelViewport::handle_input(Context& ctx, const FrameInput& input, float r) {
    ViewportModeHost host{*this};
    return modes_.handle_input(ctx, host, input, r);
}

void LevelViewport::update_group_selection_mode(Context& ctx) {
    ViewportModeHost host{*this};
    modes_.update_group_selection(ctx, host);
}

void LevelViewport::abandon_calibration() {
    if (drawing_.has_pending()) {
        // Loaded but never applied: the model never had it.
        drawing_.discard_pending();
        return;
    }
    bool has_drawing = false;
    {
        const auto model = model_.read();
        if (const auto* level = model->levels.find(level_)) {
            if (level->drawing && level->drawing->dc) return;  // an abandoned recalibration keeps the old one
            has_drawing = level->drawing.has_value();
        }
    }
    lib_log::Notice("notice-calibration-cancelled").emit(lib_utils::log::Level::Warn);
    if (has_drawing) {
        // Removed as an undoable command, so the project counts as modified and undo
        // stays consistent with the model.
        send(Msg{Msg::ExecuteLevelCommand{{lib_model::commands::level::LevelCmd::DrawingRemove{level_, std::nullopt}}}});
    }
    drawing_.drop_texture();
}

void LevelViewport::begin_new_sign_face_step_position(Context& ctx, NodeIndex point,
                                                      lib_model::sign::SignPrototype request, Pos2 position) {
    set_pp_selected(point, false);
    set_ui_mode(ctx, UiMode{UiMode::NewSignFacePosition{position, std::move(request)}});
}

lib_utils::Result<SegmentSplitGeometry> LevelViewport::prepare_ui_mode_new_pp_by_splitting_ps(EdgeIndex segment) const {
    const auto model = model_.read();
    auto ends = model->pathsegment_endpoints(segment);
    if (!ends) return std::unexpected(std::move(ends).error());
    auto first = model->pathpoint(ends->first);
    if (!first) return std::unexpected(std::move(first).error());
    auto second = model->pathpoint(ends->second);
    if (!second) return std::unexpected(std::move(second).error());
    const Pos2 start = (*first)->pos2;
    const Pos2 end = (*second)->pos2;
    return SegmentSplitGeometry{start, end, end - start};
}

}  // namespace lib_gui::plan::viewport
