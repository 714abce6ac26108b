/*
 * Edits the current ImGui window's cursor directly to add vertical space, and draws a separator as
 * an ordinary layout item.
 */
#include "lib_gui/layout.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "lib_gui/context.hpp"

namespace lib_gui {

void add_space(float amount) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorPos.y += amount;
    // The content extent only grows here, so a negative `amount` cannot shrink it.
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, window->DC.CursorPos.y);
}

void separator(Context& ctx, float spacing) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float width = ImGui::GetContentRegionAvail().x;
    // Saved first because `ItemSize` moves the cursor.
    const ImVec2 pos = window->DC.CursorPos;
    ImGui::ItemSize(ImVec2(width, spacing));
    const ImRect bb(pos, ImVec2(pos.x + width, pos.y + spacing));
    if (!ImGui::ItemAdd(bb, 0)) return;
    const Stroke stroke = ctx.visuals().widgets.noninteractive.bg_stroke;
    // Centred on a pixel row: y 10 with spacing 6 gives 13.5.
    const float y = std::round(pos.y + spacing * 0.5f) + 0.5f;
    window->DrawList->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + width, y), stroke.color.to_imgui(),
                              stroke.width);
}

float round_to_32nds(float value) { return std::round(value * 32.0f) / 32.0f; }

}  // namespace lib_gui
