/*
 * Keeps the active keyboard scope in the context's memory and decides which mouse and focus events
 * activate a scope. Views call one of the two activation functions while drawing, and key handling
 * can then ask for the scope or for its level. The two predicates take plain values and read no
 * ImGui state, which the activation functions gather for them.
 */
#include "lib_gui/views/keyboard_router.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/response.hpp"

namespace lib_gui::views {
namespace {

// The writer and both readers must use this same id, or they would miss each other's value.
Id scope_id() { return Id::from_text("active_keyboard_scope"); }

}  // namespace

void set_active_scope(Context& ctx, KeyboardScope scope) { ctx.memory().insert(scope_id(), std::move(scope)); }

std::optional<KeyboardScope> active_scope(Context& ctx) {
    if (const KeyboardScope* scope = ctx.memory().get<KeyboardScope>(scope_id())) return *scope;
    return std::nullopt;
}

// None stands both for no stored scope and for a scope that is not a level.
std::optional<lib_model::LevelKey> active_level_scope(Context& ctx) {
    const KeyboardScope* scope = ctx.memory().get<KeyboardScope>(scope_id());
    if (!scope) return std::nullopt;
    if (const auto* level = scope->get_if<KeyboardScope::Level>()) return level->level;
    return std::nullopt;
}

// A starting drag counts only with the primary button down, so panning with another button does
// not take the scope; focus alone is enough.
bool response_activates(const Response& response, bool primary_down) {
    return response.clicked || (response.drag_started && primary_down) || response.has_focus;
}

// All edges are inclusive: with x from 10 to 20, a pointer at 20 is inside.
bool primary_press_in_rect(bool primary_pressed, bool primary_clicked, std::optional<lib_geometry::Pos2> pointer,
                           const lib_geometry::Rect& rect) {
    if (!(primary_pressed || primary_clicked) || !pointer) return false;
    return pointer->x >= rect.min.x && pointer->x <= rect.max.x && pointer->y >= rect.min.y &&
           pointer->y <= rect.max.y;
}

void activate_scope_from_response(Context& ctx, const Response& response, KeyboardScope scope) {
    if (response_activates(response, ImGui::IsMouseDown(ImGuiMouseButton_Left))) {
        set_active_scope(ctx, std::move(scope));
    }
}

void activate_scope_on_primary_press_in_rect(Context& ctx, const lib_geometry::Rect& rect, KeyboardScope scope) {
    const ImGuiIO& io = ImGui::GetIO();
    std::optional<lib_geometry::Pos2> pointer;
    if (ImGui::IsMousePosValid(&io.MousePos)) pointer = lib_geometry::Pos2{io.MousePos.x, io.MousePos.y};
    // `IsMouseDragging` could not serve the release test below, as it is false once the button is
    // up.
    const bool pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);  // went down in this frame
    // A release that ends a drag is no click.
    const bool clicked = ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
                         !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);
    if (primary_press_in_rect(pressed, clicked, pointer, rect)) set_active_scope(ctx, std::move(scope));
}

}  // namespace lib_gui::views
