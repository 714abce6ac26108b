/*
 * Looks up fonts by text style, builds the standard style, and copies a style's spacing and its
 * theme's visuals into ImGui's style.
 */
#include "lib_gui/toolkit/style.hpp"

#include <imgui.h>

namespace lib_gui {

using fonts::FontFamily;
using fonts::FontId;
using fonts::TextStyle;

// Falls back twice: a style without an entry takes Body's font, and a map without Body gives a
// default `FontId`.
FontId Style::font(TextStyle style) const {
    if (auto it = text_styles.find(style); it != text_styles.end()) return it->second;
    if (auto it = text_styles.find(TextStyle::Body); it != text_styles.end()) return it->second;
    return FontId{};
}

Style Style::standard() {
    Style style;
    style.text_styles = {
        {TextStyle::Small, FontId{11.0f, FontFamily::proportional()}},
        {TextStyle::Body, FontId{14.0f, FontFamily::proportional()}},
        {TextStyle::Monospace, FontId{13.0f, FontFamily::monospace()}},
        {TextStyle::Button, FontId{14.0f, FontFamily::proportional()}},
        {TextStyle::Heading, FontId{18.0f, FontFamily::named(fonts::kInterBoldFamily)}},
    };
    return style;
}

void apply_style(const Style& style, ImGuiStyle& out) {
    const Spacing& s = style.spacing;
    out.ItemSpacing = ImVec2(s.item_spacing.x, s.item_spacing.y);
    // The vertical inner gap follows the item spacing, so the standard style gives 4 × 3.
    out.ItemInnerSpacing = ImVec2(s.icon_spacing, s.item_spacing.y);
    out.FramePadding = ImVec2(s.button_padding.x, s.button_padding.y);
    out.WindowPadding = ImVec2(s.window_margin.x, s.window_margin.y);
    out.IndentSpacing = s.indent;
    out.GrabMinSize = 10.0f;
    out.ScrollbarSize = 10.0f;
    // Runs last, so whatever it writes wins over the values set above.
    apply_visuals(style.visuals(), out);
}

}  // namespace lib_gui
