/*
 * Draws a stroked frame around contents inset by a margin, using two nested ImGui groups. The
 * inner one measures the contents; the outer one makes contents and margins a single item. The
 * stroke comes last, once the size is known.
 */
#include "lib_gui/toolkit/widgets/group_frame.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui::widgets {

void group_frame(Context& ctx, float margin, const std::function<void()>& contents) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(ImVec2(start.x + margin, start.y + margin));
    // The right margin comes off the room the contents see (the toolkit's content
    // region and work area are what widgets and tables measure their room against).
    const float content_right = window->ContentRegionRect.Max.x;
    const float work_right = window->WorkRect.Max.x;
    // The `max` keeps the right edge from falling left of the contents' start when the room is
    // narrower than both margins.
    window->ContentRegionRect.Max.x = std::max(start.x + margin, content_right - margin);
    window->WorkRect.Max.x = std::max(start.x + margin, work_right - margin);
    ImGui::BeginGroup();
    if (contents) contents();
    ImGui::EndGroup();
    window->ContentRegionRect.Max.x = content_right;
    window->WorkRect.Max.x = work_right;
    // Must directly follow the inner `EndGroup()`, while that group is still the last item.
    const ImVec2 inner_max = ImGui::GetItemRectMax();
    ImGui::SetCursorScreenPos(ImVec2(start.x, inner_max.y));
    // Extends the outer group by the right and bottom margins, matching the rectangle drawn below.
    ImGui::Dummy(ImVec2(inner_max.x - start.x + margin, margin));
    ImGui::EndGroup();
    const Visuals& visuals = ctx.visuals();
    const Stroke& stroke = visuals.widgets.noninteractive.bg_stroke;
    ImGui::GetWindowDrawList()->AddRect(start, ImVec2(inner_max.x + margin, inner_max.y + margin),
                                        stroke.color.to_imgui(), visuals.widgets.noninteractive.corner_radius, 0,
                                        stroke.width);
}

}  // namespace lib_gui::widgets
