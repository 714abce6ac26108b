/*
 * Draws direction choices as clickable radio rows in a framed block and writes the clicked one
 * into the caller's optional, where an empty value means none. Text is measured first, and the
 * widths decide whether the two columns stand side by side or stacked. Each column pushes its
 * width as the item width, which the rows read back to size their click area. The frame is painted
 * after the rows, because its size is known only then.
 */
#include "lib_gui/editors/sign_messages/direction_widgets.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/theme.hpp"
#include "lib_gui/views/direction_cells.hpp"

namespace lib_gui::editors::sign_messages {

namespace {

constexpr float kColumnGap = 16.0f;
constexpr float kFrameMargin = 6.0f;

float text_width(Context& ctx, lib_i18n::MessageId id) {
    const std::string text = i18n::text(ctx, id);
    return ImGui::CalcTextSize(text.c_str()).x;
}

ImageSource entry_icon(DirectionIcon icon) {
    return lib_gui::icon(views::direction_icon_name(icon));
}

void draw_column(Context& ctx, const DirectionEntries& entries, bool first, std::optional<Direction>& current,
                 float width) {
    ImGui::BeginGroup();
    ImGui::PushItemWidth(width);
    if (first) direction_radio_row(ctx, current, std::nullopt, lib_gui::icon("dice-1"), i18n::text(ctx, "direction-none"));
    for (const auto& [direction, icon] : entries) {
        // Both columns walk the same list and skip the other's entries, so order within a column
        // follows `entries`.
        if (in_first_direction_column(direction) != first) continue;
        direction_radio_row(ctx, current, direction, entry_icon(icon), i18n::text(ctx, direction_message_id(direction)));
    }
    ImGui::PopItemWidth();
    ImGui::EndGroup();
}

}  // namespace

// Widths follow the row layout: a radio button of frame height, an icon 4 less, the text, and two
// item gaps. With frame height 20 and spacing 8 the overhead is 16 + 16 + 20 = 52, so a text of
// 60.3 gives ceil(112.3) + 2 = 115. Change this together with direction_radio_row.
std::pair<float, float> direction_column_widths(Context& ctx, const DirectionEntries& entries) {
    float w0 = text_width(ctx, "direction-none");
    float w1 = 0.0f;
    for (const auto& [direction, icon] : entries) {
        (void)icon;
        const float w = text_width(ctx, direction_message_id(direction));
        (in_first_direction_column(direction) ? w0 : w1) = std::max(in_first_direction_column(direction) ? w0 : w1, w);
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float interact = ImGui::GetFrameHeight();
    const float overhead = 2.0f * style.ItemSpacing.x + (interact - 4.0f) + interact;
    return {std::ceil(w0 + overhead) + 2.0f, std::ceil(w1 + overhead) + 2.0f};
}

bool direction_radio_row(Context& ctx, std::optional<Direction>& current, std::optional<Direction> value,
                         const ImageSource& icon, std::string_view text) {
    const std::string label(text);
    // Directions are shifted by one so that the enumerator with value 0 does not share an ID with
    // the empty choice.
    ImGui::PushID(value ? static_cast<int>(*value) + 1 : 0);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // Two empty optionals compare equal, so the empty row shows as selected while nothing is
    // chosen.
    bool clicked = ImGui::RadioButton("##radio", current == value);
    ImGui::SameLine();
    const float side = ImGui::GetFrameHeight() - 4.0f;
    const ImVec2 icon_at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(side, ImGui::GetFrameHeight()));
    // Centres the icon in the row: frame height 20 gives side 16 and an offset of 2.
    const float icon_y = icon_at.y + (ImGui::GetFrameHeight() - side) * 0.5f;
    paint_image(ctx, icon, lib_geometry::Rect({icon_at.x, icon_y}, {icon_at.x + side, icon_y + side}),
                ctx.visuals().widgets.active.fg_stroke.color);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label.c_str());
    // IsItemClicked asks about the last item, so it must directly follow the text.
    clicked = clicked || ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const ImVec2 end(std::max(ImGui::GetItemRectMax().x, start.x + ImGui::CalcItemWidth()), ImGui::GetItemRectMax().y);
    // Catches presses in the gaps, on the icon and right of the text up to the column width. The
    // rectangle test ignores overlapping windows, hence the hover check on the window.
    if (!clicked && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && ImGui::IsMouseHoveringRect(start, end) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
        clicked = true;
    }
    ImGui::PopID();
    if (clicked) current = value;
    return clicked;
}

void ui_directions_radio(Context& ctx, const DirectionEntries& entries, std::optional<Direction>& current,
                         bool single_column) {
    const auto [c0, c1] = direction_column_widths(ctx, entries);
    const Visuals& visuals = ctx.visuals();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Rows go to channel 1 and the background later to channel 0; merging puts the background
    // beneath them.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    const ImVec2 frame_min = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(frame_min.x + kFrameMargin, frame_min.y + kFrameMargin));
    ImGui::BeginGroup();
    const float available = std::max(1.0f, ImGui::GetContentRegionAvail().x - kFrameMargin);
    // Second-column directions are not drawn here, but a `current` among them stays until a row is
    // clicked.
    if (single_column) {
        draw_column(ctx, entries, true, current, available);
    } else if (available >= c0 + kColumnGap + c1) {
        draw_column(ctx, entries, true, current, c0);
        ImGui::SameLine(0.0f, kColumnGap);
        draw_column(ctx, entries, false, current, c1);
    } else {
        draw_column(ctx, entries, true, current, available);
        // ImGui already adds the item spacing between the groups, so only the rest of 19.2 is
        // added: a spacing of 4 leaves 15.2 before rounding.
        add_space(std::max(0.0f, round_to_32nds(19.2f - ImGui::GetStyle().ItemSpacing.y)));
        draw_column(ctx, entries, false, current, available);
    }
    ImGui::EndGroup();
    const ImVec2 inner_max = ImGui::GetItemRectMax();
    const ImVec2 frame_max(std::max(inner_max.x, frame_min.x + available) + kFrameMargin, inner_max.y + kFrameMargin);
    draw->ChannelsSetCurrent(0);
    draw->AddRectFilled(frame_min, frame_max, visuals.widgets.noninteractive.weak_bg_fill.to_imgui());
    const Stroke& stroke = visuals.widgets.noninteractive.bg_stroke;
    if (!stroke.is_empty()) draw->AddRect(frame_min, frame_max, stroke.color.to_imgui(), 0.0f, 0, stroke.width);
    draw->ChannelsMerge();
    // Going back and reserving the whole frame makes later widgets start below its bottom margin.
    ImGui::SetCursorScreenPos(frame_min);
    ImGui::Dummy(ImVec2(frame_max.x - frame_min.x, frame_max.y - frame_min.y));
}

}  // namespace lib_gui::editors::sign_messages
