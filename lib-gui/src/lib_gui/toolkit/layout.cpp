/*
 * Small layout steps on top of the current ImGui window: gaps, separator lines, two-column form
 * rows and automatic ids. They act at the window's cursor, so the order of calls decides where
 * things land and which id they get.
 */
#include "lib_gui/toolkit/layout.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"

namespace lib_gui {
namespace {

// How many automatic ids each place of the layout gave out in the current frame.
struct AutoIds {
    std::uint64_t frame = 0;
    std::map<ImGuiID, std::uint64_t> used;
};

}  // namespace

void add_space(float amount) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorPos.y += amount;
    // The content extent only grows, so a negative amount moves the cursor back without shrinking
    // it.
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, window->DC.CursorPos.y);
}

void separator(Context& ctx, float spacing, float wanted_width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float width = wanted_width > 0.0f ? wanted_width : ImGui::GetContentRegionAvail().x;
    const ImVec2 pos = window->DC.CursorPos;
    ImGui::ItemSize(ImVec2(width, spacing));
    const ImRect bb(pos, ImVec2(pos.x + width, pos.y + spacing));
    if (!ImGui::ItemAdd(bb, 0)) return;
    const Stroke stroke = ctx.visuals().widgets.noninteractive.bg_stroke;
    // Half a pixel centres a thin line on a pixel row: at y 100 with a spacing of 6 it lies at
    // 103.5.
    const float y = std::round(pos.y + spacing * 0.5f) + 0.5f;
    window->DrawList->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + width, y), stroke.color.to_imgui(),
                              stroke.width);
}

// For example, 1.3 becomes 42/32 = 1.3125.
float round_to_32nds(float value) { return std::round(value * 32.0f) / 32.0f; }

Id next_auto_id(Context& ctx) {
    auto& ids = ctx.memory().get_or_default<AutoIds>(Id::from_text("ovx-auto-ids"));
    if (ids.frame != ctx.frame_number()) {
        ids.frame = ctx.frame_number();
        ids.used.clear();
    }
    const ImGuiID place = ImGui::GetCurrentWindow()->IDStack.back();
    // The third call in the same place gets number 2. An extra call earlier in the frame shifts
    // the ids of those after it.
    const std::uint64_t n = ids.used[place]++;
    return Id{place}.with("auto").with_number(n);
}

// Needs an open table with at least two columns, and leaves the cursor in the second one for the
// caller's control.
void form_row(Context& ctx, lib_i18n::MessageId label, const lib_i18n::MessageId* hint) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    const std::string text = i18n::text(ctx, label);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (hint != nullptr) (void)widgets::hover_text(ctx, i18n::text(ctx, *hint));
    ImGui::TableSetColumnIndex(1);
}

}  // namespace lib_gui
