#pragma once
// The theme: the colours and frame shapes of the GUI by role, for the dark and the
// light appearance.
//
// Views never pick raw colours for the frame of the GUI; they ask the visuals of the
// current theme for a role ("the window fill", "the hovered widget's foreground
// stroke", "the error text colour"). All colours are premultiplied `GuiColor`s;
// `apply_visuals` hands them to the toolkit's own style (converted to straight alpha).

#include <cstdint>
#include <optional>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/color.hpp"

struct ImGuiStyle;

namespace lib_gui {

enum class Theme : std::uint8_t { Dark, Light };

// How one state of an interactive widget looks.
struct WidgetVisuals {
    GuiColor bg_fill;       // background of frames (text fields, check boxes, sliders)
    GuiColor weak_bg_fill;  // background of buttons and tabs
    Stroke bg_stroke;       // outline of the frame
    Stroke fg_stroke;       // text and icons
    float corner_radius = 0.0f;
    float expansion = 0.0f;  // how much the frame grows beyond its rectangle
    bool operator==(const WidgetVisuals&) const = default;
};

struct WidgetStates {
    WidgetVisuals noninteractive;  // labels, separators, frames of panels
    WidgetVisuals inactive;        // interactive widget at rest
    WidgetVisuals hovered;
    WidgetVisuals active;  // being pressed or dragged
    WidgetVisuals open;    // a combo box or menu whose popup is open
    bool operator==(const WidgetStates&) const = default;
};

struct Selection {
    GuiColor bg_fill;
    Stroke stroke;
    bool operator==(const Selection&) const = default;
};

struct Shadow {
    lib_geometry::Vec2 offset;
    float blur = 0.0f;
    float spread = 0.0f;
    GuiColor color;
    bool operator==(const Shadow&) const = default;
};

struct Visuals {
    bool dark_mode = true;
    std::optional<GuiColor> override_text_color;
    WidgetStates widgets;
    Selection selection;
    GuiColor hyperlink_color;
    GuiColor faint_bg_color;    // zebra rows, badges
    GuiColor extreme_bg_color;  // text field backgrounds, the dark tab bar
    GuiColor code_bg_color;
    GuiColor warn_fg_color;
    GuiColor error_fg_color;
    float window_corner_radius = 0.0f;
    Shadow window_shadow;
    GuiColor window_fill;
    Stroke window_stroke;
    float menu_corner_radius = 0.0f;
    GuiColor panel_fill;
    Shadow popup_shadow;
    GuiColor modal_backdrop;  // laid over everything behind a modal dialog

    // The text colour: the override when set, otherwise the non-interactive foreground.
    GuiColor text_color() const;
    // Text of lesser weight (hints, disabled labels).
    GuiColor weak_text_color() const;

    static Visuals dark();
    static Visuals light();
    static const Visuals& of(Theme theme);

    bool operator==(const Visuals&) const = default;
};

// Puts the visuals' colours, corner radii and frame widths into the toolkit's style.
void apply_visuals(const Visuals& visuals, ImGuiStyle& style);

class Context;

// A colour made for the light theme, adjusted to the current theme: unchanged in the
// light theme; in the dark one red, green and blue × 1.5 (capped at 255, truncated)
// and opaque.
GuiColor themed_color(Theme theme, GuiColor colour);
GuiColor themed_color(const Context& ctx, GuiColor colour);

}  // namespace lib_gui
