/*
 * Paints a button with a label and a small downward triangle over an invisible ImGui button, and
 * opens a popup beneath it when clicked. The caller's callback fills the popup and runs on every
 * frame in which it is open. The result reports the click on the button, not a choice made in the
 * menu.
 */
#include "lib_gui/editors/sign_messages/dropdown_menu_button.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/popup_placement.hpp"
#include "lib_gui/toolkit/theme.hpp"

namespace lib_gui::editors::sign_messages {

namespace {
constexpr float kSlotWidth = 7.0f;
constexpr float kSlotHeight = 5.0f;
constexpr float kSlotGap = 5.0f;
}  // namespace

// A text of 60 by 14 with frame padding 4 by 3 gives 60 + 5 + 7 + 8 = 80 by 20, or 80 by 14 when
// `small`; `min_size` can only enlarge this.
lib_geometry::Vec2 dropdown_menu_button_size(std::string_view label, bool small, lib_geometry::Vec2 min_size) {
    const std::string text(label);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 text_size = ImGui::CalcTextSize(text.c_str());
    const float padding_y = small ? 0.0f : style.FramePadding.y;
    return {std::max(min_size.x, text_size.x + kSlotGap + kSlotWidth + 2.0f * style.FramePadding.x),
            std::max(min_size.y, text_size.y + 2.0f * padding_y)};
}

bool dropdown_menu_button(Context& ctx, std::string_view label, bool small, const std::function<void()>& content,
                          lib_geometry::Vec2 min_size) {
    const std::string text(label);
    ImGui::PushID("dropdown_indicator");
    // The label is part of the ID, so equal labels under the same parent ID collide. The popup
    // calls below must stay at this ID level to mean the same popup.
    ImGui::PushID(text.c_str());
    const ImVec2 text_size = ImGui::CalcTextSize(text.c_str());
    const lib_geometry::Vec2 button = dropdown_menu_button_size(label, small, min_size);
    const ImVec2 size(button.x, button.y);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##button", size);
    // Both queries refer to the last item, so they must follow the button directly.
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    const Visuals& visuals = ctx.visuals();
    // A held button is usually hovered too, so active is tested first.
    const WidgetVisuals& state = active    ? visuals.widgets.active
                                 : hovered ? visuals.widgets.hovered
                                           : visuals.widgets.inactive;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 max(at.x + size.x, at.y + size.y);
    draw->AddRectFilled(at, max, state.weak_bg_fill.to_imgui(), state.corner_radius);
    if (!state.bg_stroke.is_empty()) {
        draw->AddRect(at, max, state.bg_stroke.color.to_imgui(), state.corner_radius, 0, state.bg_stroke.width);
    }
    const float content_width = text_size.x + kSlotGap + kSlotWidth;
    // Label and triangle are centred as one unit: a width of 100 with text 60 has content 72 and
    // starts 14 in.
    const float x = at.x + (size.x - content_width) * 0.5f;
    const float y = at.y + (size.y - text_size.y) * 0.5f;
    draw->AddText(ImVec2(x, y), state.fg_stroke.color.to_imgui(), text.c_str());
    const float cx = x + text_size.x + kSlotGap + kSlotWidth * 0.5f;
    const float cy = at.y + size.y * 0.5f;
    (void)kSlotHeight;
    draw->AddTriangleFilled(ImVec2(cx - 3.0f, cy - 1.5f), ImVec2(cx + 3.0f, cy - 1.5f), ImVec2(cx, cy + 2.0f),
                            state.fg_stroke.color.to_imgui());
    if (clicked) ImGui::OpenPopup("##menu");
    // Placement must precede BeginPopup, and is repeated on each frame while the popup is open.
    if (ImGui::IsPopupOpen("##menu")) {
        place_next_popup_below(ImGui::GetID("##menu"), lib_geometry::Rect{{at.x, at.y}, {max.x, max.y}});
    }
    if (ImGui::BeginPopup("##menu")) {
        content();
        ImGui::EndPopup();
    }
    ImGui::PopID();
    ImGui::PopID();
    return clicked;
}

}  // namespace lib_gui::editors::sign_messages
