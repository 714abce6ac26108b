/*
 * Draws a plain toolkit button with three fills picked from the theme by `on`. No state is kept
 * here: the caller passes `on` each time and changes its own flag when a click is reported.
 */
#include "lib_gui/toolkit/widgets/toggle_button.hpp"

#include <imgui.h>

#include <string>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/theme.hpp"

namespace lib_gui::widgets {

ToggleButtonColors toggle_button_colors(const Visuals& visuals, bool on) {
    const WidgetStates& w = visuals.widgets;
    if (on) return ToggleButtonColors{visuals.selection.bg_fill, w.hovered.bg_fill, w.active.bg_fill};
    return ToggleButtonColors{w.inactive.weak_bg_fill, w.hovered.weak_bg_fill, w.active.weak_bg_fill};
}

bool toggle_button(Context& ctx, std::string_view label, bool on) {
    // A string view need not end in a null character, which the button call requires.
    const std::string text(label);
    // "Layer##3" is noted as "Layer"; without "##" the whole label is taken.
    ctx.note_text(text.substr(0, text.find("##")));
    const ToggleButtonColors colors = toggle_button_colors(ctx.visuals(), on);
    ImGui::PushStyleColor(ImGuiCol_Button, colors.fill.to_imgui());
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colors.hovered_fill.to_imgui());
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, colors.pressed_fill.to_imgui());
    const bool clicked = ImGui::Button(text.c_str());
    // Must match the three pushes above, or the colours would leak into later items.
    ImGui::PopStyleColor(3);
    return clicked;
}

}  // namespace lib_gui::widgets
