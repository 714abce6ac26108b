/*
 * Lays out a label and a caller-drawn editor as one ImGui item, with nested groups measuring the
 * label and then the whole row, so that those sizes can place the editor and stretch the stripe.
 */
#include "lib_gui/editors/dest_dict_editor/aligned_destination_row.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui::editors::dest_dict_editor {

void aligned_destination_row(Context& ctx, std::string label, bool striped, const std::function<void()>& content,
                             float label_width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImDrawList* draw = window->DrawList;
    const ImVec2 start = window->DC.CursorPos;
    const float area_width = ImGui::GetContentRegionAvail().x;

    // The stripe's place in the painter, before anything of the row: its four corners
    // are set once the row's height is known, so it lies behind the row.
    int stripe = -1;
    if (striped) {
        // Kept as an index, not a pointer, because the content may grow the vertex buffer and move
        // its storage.
        stripe = draw->VtxBuffer.Size;
        draw->PrimReserve(6, 4);
        draw->PrimRect(start, start, ctx.visuals().faint_bg_color.to_imgui());
    }

    ImGui::BeginGroup();
    ImGui::BeginGroup();
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::EndGroup();
    const float label_used = ImGui::GetItemRectSize().x;
    ImGui::SameLine(0.0f, 0.0f);
    // A label wider than the column pushes its own editor right: with `label_width` 80 and a label
    // of 95, the editor starts at start.x + 105.
    ImGui::SetCursorScreenPos(ImVec2(start.x + std::max(label_width, label_used) + kAlignedRowSpacing, start.y));
    ImGui::BeginGroup();
    if (content) content();
    ImGui::EndGroup();
    ImGui::EndGroup();

    if (stripe >= 0) {
        const float top = start.y;
        const float bottom = ImGui::GetItemRectMax().y;
        const float left = start.x;
        // The last item is now the outer group, so content wider than the area widens the stripe
        // too.
        const float right = start.x + std::max(area_width, ImGui::GetItemRectSize().x);
        const ImVec2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        for (int i = 0; i < 4; ++i) draw->VtxBuffer[stripe + i].pos = corners[i];
    }
}

}  // namespace lib_gui::editors::dest_dict_editor
