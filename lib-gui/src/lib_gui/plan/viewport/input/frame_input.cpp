/*
 * Gathers the pointer, wheel, key, popup and clipboard state of Dear ImGui and the canvas response
 * into one FrameInput. Positions pass through a check that turns ImGui's invalid mouse position
 * into none, so the input steps test an optional instead of a special coordinate.
 */
#include "lib_gui/plan/viewport/input/frame_input.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/response.hpp"

namespace lib_gui::plan::viewport {
namespace {

std::optional<Pos2> known(ImVec2 p) {
    if (!ImGui::IsMousePosValid(&p)) return std::nullopt;
    return Pos2{p.x, p.y};
}

}  // namespace

FrameInput read_frame_input(Context& ctx, const Response& canvas) {
    const ImGuiIO& io = ImGui::GetIO();
    FrameInput in;
    in.time = ImGui::GetTime();
    in.frame = ctx.frame_number();

    // Asks about the last item submitted, so no other widget may come between the canvas and this
    // call.
    const bool active = ImGui::IsItemActive();
    in.hovered = canvas.hovered;
    in.clicked = canvas.clicked;
    in.secondary_clicked = canvas.secondary_clicked;
    in.drag_started = canvas.drag_started;
    in.dragged = canvas.dragged;
    in.drag_stopped = canvas.drag_stopped;
    in.has_focus = canvas.has_focus;
    in.button_down_on = active && (io.MouseDown[ImGuiMouseButton_Left] || io.MouseDown[ImGuiMouseButton_Right]);
    in.pointer = known(io.MousePos);
    // On the frame of a release the item may no longer be active, yet clicks and drag ends still
    // need their position.
    if (active || canvas.clicked || canvas.secondary_clicked || canvas.drag_stopped) in.interaction_pos = in.pointer;
    if (canvas.hovered) in.hover_pos = in.pointer;
    in.primary_down = io.MouseDown[ImGuiMouseButton_Left];
    // The button is already up when a drag stops, so that frame is let in separately.
    if (in.primary_down || canvas.drag_stopped) in.press_origin = known(io.MouseClickedPos[ImGuiMouseButton_Left]);
    if (in.pointer) in.pointer_delta = Vec2{io.MouseDelta.x, io.MouseDelta.y};

    in.modifiers = current_modifiers();
    if (io.MouseWheel != 0.0f && in.modifiers.ctrl) {
        // One step up gives 1.1 and one step down 1 / 1.1, about 0.909, so equal steps cancel out.
        in.zoom_factor = io.MouseWheel > 0.0f ? 1.0f + 0.1f * io.MouseWheel : 1.0f / (1.0f - 0.1f * io.MouseWheel);
    } else if (!in.modifiers.ctrl) {
        in.scroll_translation = Vec2{io.MouseWheelH * kWheelStepPoints, io.MouseWheel * kWheelStepPoints};
    }

    in.space_down = key_down(Key::Space);
    in.space_released = ImGui::IsKeyReleased(static_cast<int>(Key::Space));
    in.escape_pressed = key_pressed(Key::Escape, Modifiers::none());
    in.wants_keyboard_input = io.WantTextInput;
    in.popup_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    in.modal_on_top = ImGui::GetTopMostPopupModal() != nullptr;
    in.clipboard = platform::frame_clipboard_events(ctx);
    return in;
}

}  // namespace lib_gui::plan::viewport
