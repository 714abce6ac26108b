// One frame of the plan: the canvas, the messages, the transform kept in step with the
// model, the input, the level's drawing, the painter, and the sign rotation preview.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/window_order.hpp"
#include "lib_gui/views/geometry_input.hpp"
#include "lib_log/result_extensions.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
LevelViewportFrame LevelViewport::ui(Context& ctx) {
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const Response canvas = allocate_exact_size(ctx, ui_mode_id.with("canvas"),
                                                Vec2{std::max(available.x, 1.0f), std::max(available.y, 1.0f)},
                                                Sense::click_and_drag());
    const FrameInput input = read_frame_input(ctx, canvas);
    return run_frame(ctx, canvas.rect, canvas, input);
}

LevelViewportFrame LevelViewport::run_frame(Context& ctx, const Rect& canvas, const Response& response,
                                            const FrameInput& input) {
    LevelViewportFrame frame{response, std::nullopt};
    plan_rect = canvas;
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
        show_sign_inspector_windows(ctx);
        // A copy of the menu: the menu may change the mode.
        if (const auto menu = modes_.context_menu()) frame.report_dialog = context_menu::show(ctx, *menu, *this);
    }
    needs_initial_fit = false;
    return frame;
}

void LevelViewport::frame_messages_and_transform(Context& ctx, const Rect& canvas) {
    settle_drag_previews();
    check_and_handle_messages(ctx);
    settle_drag_previews();

    rescale_to_unit(model_.read()->length_unit);

    if (hovered_pathpoint || hovered_sign) {
        const auto model = model_.read();
        if (hovered_pathpoint) {
            if (const auto* point = model->paths.node_weight(*hovered_pathpoint)) {
                drawable_states_.set_hovered(EntityId::path_point(point->id), false, now);
            }
        }
        if (hovered_sign) drawable_states_.set_hovered(EntityId::sign(*hovered_sign), false, now);
    }
    hovered_pathpoint.reset();
    hovered_sign.reset();

    if (needs_initial_fit || settings_.read()->project.fit_to_screen) fit_to_canvas(canvas);
}

void LevelViewport::frame_input_steps(Context& ctx, const Rect& canvas, const FrameInput& input, float r) {
    if (destination_drag_active) return;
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
                const Pos2 a = view.model_to_screen(level->ms_rect.min);
                const Pos2 b = view.model_to_screen(level->ms_rect.max);
                area = Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
            }
        }
        if (area && area->is_finite()) {
            Painter painter(ctx);
            drawing_.paint(painter, *area);
        }
    }
    painter_->draw(ctx, r, canvas, *this);
}

void LevelViewport::settle_drag_previews() {
    if (!previews_.rotation_sent() && !previews_.group_sent()) return;
    const auto model = model_.read();
    previews_.settle_rotation(*model, now);
    previews_.settle_group(*model, now);
}

Response LevelViewport::paint_line_dimension_popover(Context& ctx, Id id, std::optional<GuiColor> colour, float& value,
                                                     lib_model::units::LengthUnit unit, Pos2 first, Pos2 second) {
    const Pos2 anchor = first + (second - first) * 0.25f;
    GuiColor fill = colour.value_or(ctx.visuals().widgets.inactive.bg_fill);
    if (colour && ctx.style().theme == Theme::Dark) {
        for (std::size_t c = 0; c < 3; ++c) {
            fill.rgba[c] = static_cast<std::uint8_t>(std::min(255.0f, std::floor(fill.rgba[c] * 1.5f)));
        }
        fill.rgba[3] = 255;
    }
    ImGui::SetNextWindowPos(ImVec2(anchor.x, anchor.y), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2.0f, 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 3.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill.to_imgui());
    const std::string name = fmt::format("##popover{}", id.value);
    const WindowRef plan_window = current_top_window();
    Response response;
    if (ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing)) {
        float_above(ctx, plan_window, FloatLayer::Menu);
        response = views::GeometryInput{id.with("value"), value, "", 1.0, std::numeric_limits<float>::lowest(),
                                        std::numeric_limits<float>::max(), unit}
                       .ui(ctx);
    }
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    return response;
}

}  // namespace lib_gui::plan::viewport
