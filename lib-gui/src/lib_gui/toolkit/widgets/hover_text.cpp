/*
 * Draws the tooltip as plain text wrapped at 28 font sizes, for example 448 points with a 16-point
 * font, so per cent signs in it appear as they stand.
 */
#include "lib_gui/toolkit/widgets/hover_text.hpp"

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui::widgets {

bool hover_text(Context& ctx, std::string_view text) {
    if (text.empty() || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return false;
    ctx.note_text(text);
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
    return true;
}

}  // namespace lib_gui::widgets
