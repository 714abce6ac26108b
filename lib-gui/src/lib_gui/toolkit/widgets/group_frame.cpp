#include "lib_gui/toolkit/widgets/group_frame.hpp"

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui::widgets {

void group_frame(Context& ctx, float margin, const std::function<void()>& contents) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(ImVec2(start.x + margin, start.y + margin));
    ImGui::BeginGroup();
    if (contents) contents();
    ImGui::EndGroup();
    const ImVec2 inner_max = ImGui::GetItemRectMax();
    ImGui::SetCursorScreenPos(ImVec2(start.x, inner_max.y));
    ImGui::Dummy(ImVec2(inner_max.x - start.x + margin, margin));
    ImGui::EndGroup();
    const Visuals& visuals = ctx.visuals();
    const Stroke& stroke = visuals.widgets.noninteractive.bg_stroke;
    ImGui::GetWindowDrawList()->AddRect(start, ImVec2(inner_max.x + margin, inner_max.y + margin),
                                        stroke.color.to_imgui(), visuals.widgets.noninteractive.corner_radius, 0,
                                        stroke.width);
}

}  // namespace lib_gui::widgets
