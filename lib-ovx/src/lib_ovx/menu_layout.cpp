/*
 * Fits texts into limited widths, using arithmetic on measured text. `edit_menu_layout` sends each
 * entry through `menu_item_layout`, which calls `truncate_with_ellipsis` for a label that is too
 * long, and takes the widest entry as the menu's width. `groups_on_row` solves the separate
 * question of how many groups stay on a bar. The two `current_` functions supply the measures and
 * need a current ImGui context.
 */
#include "lib_ovx/menu_layout.hpp"

#include <algorithm>
#include <vector>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_ovx::app {
namespace {
constexpr std::string_view kEllipsis = "...";
}  // namespace

float text_width(ImFont* font, std::string_view text) {
    if (font == nullptr || text.empty()) return 0.0f;
    // Both ends of the text are passed, so the view need not end in a null character.
    return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

std::string truncate_with_ellipsis(const TextWidth& width, std::string_view label, float room) {
    std::vector<std::size_t> cuts;
    // Collects the offset at which each character begins, then the end. A one-byte, a two-byte and
    // a one-byte character give 0, 1, 3, 4.
    for (std::size_t offset = 0; offset < label.size();) {
        cuts.push_back(offset);
        (void)lib_utils::next_code_point(label, offset);
    }
    cuts.push_back(label.size());
    const float ellipsis = width(kEllipsis);
    std::size_t low = 0;
    std::size_t high = cuts.size() - 1;
    std::size_t best = 0;
    // Binary search, which relies on longer prefixes not being narrower. For "abcd" at 10 per
    // letter, "..." 30 wide and room 55, two letters fit (50) and three do not (60), giving
    // "ab...".
    while (low <= high) {
        const std::size_t middle = (low + high) / 2;
        if (width(label.substr(0, cuts[middle])) + ellipsis <= room) {
            best = middle;
            low = middle + 1;
        } else {
            // The indices are unsigned, so `middle - 1` would wrap round at zero.
            if (middle == 0) break;
            high = middle - 1;
        }
    }
    std::string shown(label.substr(0, cuts[best]));
    shown += kEllipsis;
    return shown;
}

MenuItemLayout menu_item_layout(const TextWidth& width, const MenuMeasures& measures, std::string_view label,
                                std::string_view shortcut, float max_width) {
    const float shortcut_width = width(shortcut);
    // With a maximum of 300, a shortcut of 50, no padding and a gap of 16, the label gets 234. The
    // clamp covers shortcuts wider than the menu.
    const float room = std::max(0.0f, max_width - shortcut_width - measures.frame_padding - measures.part_gap);
    std::string shown;
    if (width(label) <= room) shown = std::string(label);
    else if (width(kEllipsis) >= room) shown = std::string(kEllipsis);
    else shown = truncate_with_ellipsis(width, label, room);
    const float entry = measures.part_gap + measures.frame_padding + shortcut_width + width(shown);
    return MenuItemLayout{std::move(shown), std::min(max_width, entry)};
}

EditMenuLayout edit_menu_layout(const TextWidth& width, const MenuMeasures& measures, const EditMenuLabels& labels,
                                const EditMenuLabels& shortcuts, float max_width) {
    EditMenuLayout layout;
    float widest = 0.0f;
    const auto entry = [&](std::string& out, const std::string& label, const std::string& shortcut) {
        MenuItemLayout item = menu_item_layout(width, measures, label, shortcut, max_width);
        widest = std::max(widest, item.width);
        out = std::move(item.text);
    };
    entry(layout.undo, labels.undo, shortcuts.undo);
    entry(layout.redo, labels.redo, shortcuts.redo);
    entry(layout.copy_objects, labels.copy_objects, shortcuts.copy_objects);
    entry(layout.cut_objects, labels.cut_objects, shortcuts.cut_objects);
    entry(layout.copy_image, labels.copy_image, shortcuts.copy_image);
    entry(layout.paste, labels.paste, shortcuts.paste);
    entry(layout.delete_selection, labels.delete_selection, shortcuts.delete_selection);
    layout.width = std::min(widest, max_width);
    return layout;
}

std::size_t groups_on_row(std::span<const float> widths, float spacing, float room, float overflow_width) {
    float all = 0.0f;
    for (const float width : widths) all += spacing + width;
    if (all <= room) return widths.size();
    // The overflow button is reserved first. With widths 100, 220, 150, spacing 8, room 400 and a
    // button of 30, the sum 494 is too much; 38 + 108 + 228 = 374 fits, so two groups stay.
    float taken = spacing + overflow_width;
    std::size_t count = 0;
    while (count < widths.size() && taken + spacing + widths[count] <= room) taken += spacing + widths[count++];
    return count;
}

MenuMeasures current_menu_measures() {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Menu entries are drawn without a frame; the label and the shortcut are kept apart
    // by the item spacing on each side.
    return MenuMeasures{style.FrameBorderSize > 0.0f ? 2.0f * style.FramePadding.x : 0.0f,
                        2.0f * style.ItemSpacing.x};
}

TextWidth current_text_width(lib_gui::Context& ctx) {
    ImFont* font = ctx.font(lib_gui::fonts::TextStyle::Button);
    if (font == nullptr) font = ImGui::GetFont();
    // The function keeps the bare font pointer, so it is usable only while that font exists.
    return [font](std::string_view text) { return text_width(font, text); };
}

}  // namespace lib_ovx::app
