#pragma once
// The GUI style: text styles, spacing and the theme.
//
// Sizes are in points. The standard style: body and button text 14 points, small
// 11, monospace 13, headings 18 in "Inter Bold"; item spacing 8 × 3; button padding
// 4 × 2, which with 14-point text makes the standard interactive height 18.

#include <map>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/fonts/font_id.hpp"
#include "lib_gui/toolkit/theme.hpp"

struct ImGuiStyle;

namespace lib_gui {

struct Spacing {
    lib_geometry::Vec2 item_spacing{8.0f, 3.0f};
    lib_geometry::Vec2 button_padding{4.0f, 2.0f};
    // The standard size of an interactive widget.
    lib_geometry::Vec2 interact_size{40.0f, 18.0f};
    float icon_width = 14.0f;
    float icon_spacing = 4.0f;
    lib_geometry::Vec2 window_margin{8.0f, 8.0f};
    float indent = 18.0f;

    bool operator==(const Spacing&) const = default;
};

struct Style {
    std::map<fonts::TextStyle, fonts::FontId> text_styles;
    Spacing spacing;
    Theme theme = Theme::Dark;

    const Visuals& visuals() const { return Visuals::of(theme); }
    // The font of a text style (the body font when the style has none).
    fonts::FontId font(fonts::TextStyle style) const;

    static Style standard();
    bool operator==(const Style&) const = default;
};

// Puts spacing, frame shapes and colours into the toolkit's style.
void apply_style(const Style& style, ImGuiStyle& out);

}  // namespace lib_gui
