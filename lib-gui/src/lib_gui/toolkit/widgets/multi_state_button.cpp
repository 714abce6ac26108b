/*
 * Draws the buttons behind the templates of the header and reports the clicks on them. The
 * templates choose the state, pass its look or text down, and change the bound value themselves
 * from the returned response; nothing here sees that value. Each button is drawn in a scope made
 * from the caller's id, which therefore has to differ between buttons.
 */
#include "lib_gui/toolkit/widgets/multi_state_button.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/icons.hpp"

namespace lib_gui::widgets::detail {
namespace {

// Has to follow the button directly, as the hover test looks at the last item. The text is copied
// because the toolkit expects a terminated string, and goes through "%s" so that per cent signs in
// it aren't taken as formats.
void hover_text(Context& ctx, std::string_view text) {
    if (text.empty() || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    ctx.note_text(text);
    const std::string owned(text);
    ImGui::SetTooltip("%s", owned.c_str());
}

}  // namespace

Response state_button(Context& ctx, Id id, const StateButtonLook& look) {
    const float side = ctx.style().spacing.interact_size.y;
    // Uses the id as the scope itself instead of hashing it with the enclosing scopes.
    ImGui::PushOverrideID(id.value);
    Response response;
    if (look.icon) {
        // The image alone, in a square button.
        response = allocate_exact_size(ctx, Id{ImGui::GetID("##state")}, {side, side}, Sense::click_only());
        const ImRect bb(ImVec2(response.rect.min.x, response.rect.min.y),
                        ImVec2(response.rect.max.x, response.rect.max.y));
        const ImU32 fill = ImGui::GetColorU32(ImGui::IsItemActive() ? ImGuiCol_ButtonActive
                                              : response.hovered    ? ImGuiCol_ButtonHovered
                                                                    : ImGuiCol_Button);
        ImGui::RenderNavHighlight(bb, ImGui::GetItemID());
        ImGui::RenderFrame(bb.Min, bb.Max, fill, true, ImGui::GetStyle().FrameRounding);
        // An icon without a colour of its own is tinted like text.
        paint_image(ctx, ImageSource{std::string(look.label), look.icon}, response.rect,
                    look.color.value_or(ctx.visuals().text_color()));
    } else {
        const std::string label(look.label);
        ctx.note_text(label);
        if (look.color) ImGui::PushStyleColor(ImGuiCol_Text, look.color->to_imgui());
        if (!look.enabled) ImGui::BeginDisabled();
        // At least a square of the interactive height.
        const float width = ImGui::CalcTextSize(label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
        // A label 8 points wide with a padding of 4 would give 16, which a height of 24 widens to
        // 24. The part after "##" isn't shown.
        ImGui::Button((label + "##state").c_str(), ImVec2(std::max(width, side), side));
        if (!look.enabled) ImGui::EndDisabled();
        if (look.color) ImGui::PopStyleColor();
        response = item_response(ctx);
    }
    hover_text(ctx, look.hover_text);
    ImGui::PopID();
    return response;
}

Response no_states_button(Context& ctx, Id id) {
    const std::string hint = i18n::text(ctx, "control-no-states");
    // The look merely views the hint, so the string is kept in a local until the button is drawn.
    Response response = state_button(ctx, id, {"?", std::nullopt, std::nullopt, hint, false});
    response.clicked = false;
    response.changed = false;
    return response;
}

Response text_button(Context& ctx, Id id, std::string_view text) {
    ImGui::PushOverrideID(id.value);
    const std::string label = std::string(text) + "##button";
    ctx.note_text(text);
    ImGui::Button(label.c_str());
    Response response = item_response(ctx);
    ImGui::PopID();
    return response;
}

// Lets the header's templates look up texts without including the i18n header.
std::string message_text(Context& ctx, lib_i18n::MessageId id) { return i18n::text(ctx, id); }

}  // namespace lib_gui::widgets::detail
