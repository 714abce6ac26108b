// One frame of the plan: the canvas, the messages, the transform kept in step with the
// model, the input, the level's drawing, the painter, and the sign rotation preview.
#include <imgui.h>

#include <algorithm>

#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_log/result_extensions.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
LevelViewportFrame LevelViewport::ui(Context& ctx) {
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const Response canvas = allocate_exact_size(ctx, ui_mode_id_.with("canvas"),
                                                Vec2{std::max(available.x, 1.0f), std::max(available.y, 1.0f)},
                                                Sense::click_and_drag());
    const FrameInput input = read_frame_input(ctx, canvas);
    return run_frame(ctx, canvas.rect, canvas, input);
}

LevelViewportFrame LevelViewport::run_frame(Context& ctx, const Rect& canvas, const Response& response,
                                            const FrameInput& input) {
    LevelViewportFrame frame{response, std::nullopt};
    plan_rect_ = canvas;
    dark_theme_ = ctx.style().theme == Theme::Dark;
    overlays_.set_repaint(ctx.repaint());
    take_loaded_drawings(ctx);
    frame_messages_and_transform(ctx, canvas);
    const float r = current_base_shape_size();
    frame_input_steps(ctx, canvas, input, r);
    // The calibration shows instead of the plan; a context menu is drawn after the
    // plan, in the foreground.
    if (modes_.calibration() != nullptr) {
        handle_calibration(ctx, canvas);
    } else {
        frame_paint(ctx, canvas, r);
        // The inspector windows after the plan. The hovered row's route is highlighted
        // by the plan painter, under the inspection labels, from the next frame, which a
        // change asks for.
        const std::optional<lib_model::SignMsgKey> before = inspectors_.hovered_message();
        inspector_hovered_row_ = inspectors_.show(ctx, render_context_, id_, plan_rect_);
        if (inspectors_.hovered_message() != before) ctx.request_repaint();
        // A copy of the menu: the menu may change the mode.
        if (const auto menu = modes_.context_menu()) frame.report_dialog = context_menu::show(ctx, *menu, *this);
    }
    needs_initial_fit_ = false;
    return frame;
}

void LevelViewport::frame_messages_and_transform(Context& ctx, const Rect& canvas) {
    settle_drag_previews();
    check_and_handle_messages(ctx);
    settle_drag_previews();

    rescale_to_unit(model_.read()->length_unit);

    if (hovered_pathpoint_ || hovered_sign_) {
        const auto model = model_.read();
        if (hovered_pathpoint_) {
            if (const auto* point = model->paths.node_weight(*hovered_pathpoint_)) {
                drawable_states_.set_hovered(EntityId::path_point(point->id), false, now_);
            }
        }
        if (hovered_sign_) drawable_states_.set_hovered(EntityId::sign(*hovered_sign_), false, now_);
    }
    hovered_pathpoint_.reset();
    hovered_sign_.reset();

    if (needs_initial_fit_ || settings_.read()->project.fit_to_screen) fit_to_canvas(canvas);
}

void LevelViewport::frame_input_steps(Context& ctx, const Rect& canvas, const FrameInput& input, float r) {
    if (destination_drop_.drag_active()) return;
    handle_pan_start_stop(ctx, input);
    handle_zoom(input, canvas);
    handle_gesture_pan(input);
    (void)lib_log::ok_or_log_trace_once(handle_input(ctx, input, r));
}

void LevelViewport::frame_paint(Context& ctx, const Rect& canvas, float r) {
    if (drawing_.texture(ctx)) {
        std::optional<Rect> area;
        {
            const auto model = model_.read();
            if (const auto* level = model->levels.find(level_)) {
                const Pos2 a = view_.model_to_screen(level->ms_rect.min);
                const Pos2 b = view_.model_to_screen(level->ms_rect.max);
                area = Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
            }
        }
        if (area && area->is_finite()) {
            Painter painter(ctx);
            drawing_.paint(painter, *area);
        }
    }
    painter_->draw(ctx, r, canvas, render_context_);
}

void LevelViewport::settle_drag_previews() {
    if (!modes_.previews().rotation_sent() && !modes_.previews().group_sent()) return;
    const auto model = model_.read();
    modes_.previews().settle_rotation(*model, now_);
    modes_.previews().settle_group(*model, now_);
}

}  // namespace lib_gui::plan::viewport
