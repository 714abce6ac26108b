// The viewport's modes: its input modes (input/input_modes.hpp) reached through the
// viewport as their host, a new sign face's first step, a split's geometry, and an
// unconfirmed calibration abandoned.
#include "lib_gui/plan/viewport/input/input_modes.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/plan/viewport/viewport_mode_host.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/views/keyboard_router.hpp"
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
    // The frame's input time, the keyboard scope taken by a press or the focus (a
    // secondary click too: the menu it opens closes on Escape whichever view had the
    // keyboard before), and the selection of pasted items once they arrived.
    now_ = input.time;
    if (input.clicked || input.secondary_clicked || (input.drag_started && input.primary_down) || input.has_focus) {
        views::set_active_scope(ctx, {views::KeyboardScope::Level{level_}});
    }
    follow_paste(ctx);
    ViewportModeHost host{*this};
    return modes_.handle_input(ctx, host, input, r);
}

void LevelViewport::update_group_selection_mode(Context& ctx) {
    ViewportModeHost host{*this};
    modes_.update_group_selection(ctx, host);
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

void LevelViewport::level_pick_and_load_drawing(Context& ctx) {
    // The earlier waiting drawing goes first, then the mode shows the wait while the
    // panel is open.
    drawing_.discard_pending();
    set_ui_mode(ctx, UiMode{UiMode::LoadingDrawing{}});
    drawing_.pick_and_load(ctx);
}

void LevelViewport::take_loaded_drawings(Context& ctx) {
    while (const auto arrival = drawing_.take_loaded(ctx)) {
        if (*arrival == LevelDrawing::Arrival::Failed) {
            exit_ui_mode(ctx);
            continue;
        }
        lib_model::level::drawing::CalibrationInput input;
        input.show_description_modal = true;
        input.ms_mu = model_.read()->length_unit;
        set_ui_mode(ctx, UiMode{UiMode::Calibration{std::move(input)}});
    }
}

}  // namespace lib_gui::plan::viewport
