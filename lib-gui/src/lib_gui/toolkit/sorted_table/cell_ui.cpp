// Drawing one value in a table cell (ColumnDataType::ui).
//
// Placement: start: 4 points in from the cell's left edge; centre: centred in the
// cell; end: ending at the cell's right edge. Yes and no are check-box icons,
// directions arrow icons, tinted with the active widgets' foreground; numbers are
// formatted for the interface's locale (one decimal for Float, grouped digits for
// Count), falling back to the plain number when the formatter cannot; texts are
// plain labels (OptionalText's nothing is an empty label); LongText is one grey line
// of the 14-point proportional font, cut with "…" where the cell ends; Custom shows
// "table-unavailable".

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/sorted_table/cell_icons.hpp"
#include "lib_gui/toolkit/sorted_table/column.hpp"
#include "lib_gui/toolkit/sorted_table/image_paint.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_utils/float_text.hpp"
#include "lib_utils/overloaded.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::sorted_table {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

constexpr float kStartInset = 4.0f;
constexpr std::string_view kEllipsis = "\xe2\x80\xa6";  // U+2026

// Moves the layout cursor to where an item `width` wide starts in the cell.
void place(float width, HAlign halign) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float room = ImGui::GetContentRegionAvail().x;
    float x = at.x;
    switch (halign) {
        case HAlign::Start:
            x += kStartInset;
            break;
        case HAlign::Center:
            x += std::max(0.0f, (room - width) / 2.0f);
            break;
        case HAlign::End:
            x += std::max(0.0f, room - width);
            break;
    }
    ImGui::SetCursorScreenPos(ImVec2(x, at.y));
}

void label(Context& ctx, std::string_view text, HAlign halign) {
    ctx.note_text(text);
    place(ImGui::CalcTextSize(text.data(), text.data() + text.size()).x, halign);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

void icon(Context& ctx, std::string_view name, HAlign halign) {
    const float side = ctx.style().spacing.interact_size.y - 4.0f;
    place(side, halign);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(side, side));
    paint_icon(ctx, name, Rect{Pos2{at.x, at.y}, Pos2{at.x + side, at.y + side}},
               ctx.visuals().widgets.active.fg_stroke.color);
}

// The longest start of `line` that fits `room` points with "…" after it.
std::string elided(Context& ctx, const fonts::FontId& font, std::string_view line, float room) {
    const float ellipsis = text_size(ctx, font, kEllipsis).x;
    std::vector<std::size_t> ends;  // the end of each character, in bytes
    for (std::size_t offset = 0; offset < line.size();) {
        (void)lib_utils::next_code_point(line, offset);
        ends.push_back(offset);
    }
    // Widths grow with the prefix: the last end that fits, by bisection.
    std::size_t fits = 0;  // bytes
    std::size_t low = 0;
    std::size_t high = ends.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (text_size(ctx, font, line.substr(0, ends[mid])).x + ellipsis <= room) {
            fits = ends[mid];
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return std::string(line.substr(0, fits)) + std::string(kEllipsis);
}

void long_text(Context& ctx, std::string_view text) {
    const fonts::FontId font{14.0f, fonts::FontFamily::proportional()};
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float room = ImGui::GetContentRegionAvail().x;
    const std::size_t line_end = text.find('\n');
    const std::string_view line = text.substr(0, line_end);
    std::string shown(line);
    if (line_end != std::string_view::npos || text_size(ctx, font, line).x > room) {
        shown = elided(ctx, font, line, room);
    }
    const float height = ImGui::GetTextLineHeight();
    ImGui::Dummy(ImVec2(std::max(room, 0.0f), height));
    Painter(ctx).text(Pos2{at.x, at.y}, font, shown, GuiColor::from_rgb(160, 160, 160));
}

std::string float_text(const lib_i18n::UiContext& ui, double value) {
    if (auto text = ui.formatter()->editor_number_at_precision(value, 1)) return *text;
    return lib_utils::plain_text(value);
}

std::string count_text(const lib_i18n::UiContext& ui, std::uint64_t value) {
    constexpr std::uint64_t kExactInDouble = std::uint64_t{1} << 53;
    if (value > kExactInDouble) return std::to_string(value);
    if (auto text = ui.formatter()->number(static_cast<double>(value))) return *text;
    return std::to_string(value);
}

}  // namespace

void ColumnDataType::ui(Context& ctx, HAlign halign) const {
    const lib_i18n::UiContext& text_context = i18n::context(ctx);
    std::visit(lib_utils::overloaded{
                   [&](const Bool& v) { icon(ctx, bool_icon(v.value), halign); },
                   [&](const OptionalDirection& v) { icon(ctx, v.value ? v.value->icon : kNoDirectionIcon, halign); },
                   [&](const Float& v) { label(ctx, float_text(text_context, v.value), halign); },
                   [&](const Count& v) { label(ctx, count_text(text_context, v.value), halign); },
                   [&](const Text& v) { label(ctx, v.value, halign); },
                   [&](const OptionalText& v) { label(ctx, v.value ? *v.value : std::string_view(), halign); },
                   [&](const LongText& v) { long_text(ctx, v.value); },
                   [&](const Custom&) { label(ctx, i18n::text(ctx, "table-unavailable"), halign); },
               },
               kind);
}

}  // namespace lib_gui::sorted_table
