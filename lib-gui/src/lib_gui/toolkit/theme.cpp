/*
 * Builds the dark and light sets of role colours and frame shapes, and copies a set into ImGui's
 * style. `dark()` and `light()` fill a fresh `Visuals` field by field, and `of()` keeps one built
 * copy of each. `apply_visuals()` overwrites the style's colour slots and shape values from the
 * set it is given, turning each colour into straight alpha through `vec4()` on the way.
 * `themed_color()` uses neither set: it adjusts a single colour by arithmetic.
 */
#include "lib_gui/toolkit/theme.hpp"

#include <imgui.h>

#include <algorithm>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui {
namespace {

constexpr GuiColor gray(std::uint8_t v) { return GuiColor::from_rgb(v, v, v); }

// Fills `WidgetVisuals` by position, so the arguments must keep the field order of the struct; two
// swapped fills or strokes would still compile.
WidgetVisuals widget(GuiColor bg, GuiColor weak_bg, Stroke bg_stroke, Stroke fg_stroke, float radius,
                     float expansion) {
    return WidgetVisuals{bg, weak_bg, bg_stroke, fg_stroke, radius, expansion};
}

// ImGui takes straight alpha as floats from 0 to 1, so the premultiplied colour is converted back
// before scaling. The dark modal backdrop, black with alpha 110, becomes (0, 0, 0, 0.43).
ImVec4 vec4(GuiColor c) {
    const auto s = c.to_rgba_unmultiplied();
    return ImVec4(s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f);
}

}  // namespace

GuiColor Visuals::text_color() const {
    return override_text_color ? *override_text_color : widgets.noninteractive.fg_stroke.color;
}

// Derived from `text_color()` and not from the widget stroke, so an override colour carries over
// to weak text too.
GuiColor Visuals::weak_text_color() const { return text_color().gamma_multiply(0.6f); }

// `override_text_color` stays empty, so `text_color()` gives the non-interactive foreground, gray
// 140.
Visuals Visuals::dark() {
    Visuals v;
    v.dark_mode = true;
    v.widgets.noninteractive = widget(gray(27), gray(27), {1.0f, gray(60)}, {1.0f, gray(140)}, 2.0f, 0.0f);
    // Stroke width 0 with a transparent colour leaves a resting widget without an outline; hovered
    // and active ones have a stroke 1 wide.
    v.widgets.inactive =
        widget(gray(60), gray(60), {0.0f, GuiColor::transparent()}, {1.0f, gray(180)}, 2.0f, 0.0f);
    v.widgets.hovered = widget(gray(70), gray(70), {1.0f, gray(150)}, {1.5f, gray(240)}, 3.0f, 1.0f);
    v.widgets.active = widget(gray(55), gray(55), {1.0f, gray(255)}, {2.0f, gray(255)}, 2.0f, 1.0f);
    v.widgets.open = widget(gray(27), gray(45), {1.0f, gray(60)}, {1.0f, gray(210)}, 2.0f, 0.0f);
    v.selection = Selection{GuiColor::from_rgb(0, 92, 128), {1.0f, GuiColor::from_rgb(192, 222, 255)}};
    v.hyperlink_color = GuiColor::from_rgb(90, 170, 255);
    v.faint_bg_color = gray(32);
    v.extreme_bg_color = gray(10);
    v.code_bg_color = gray(64);
    v.warn_fg_color = GuiColor::from_rgb(255, 143, 0);
    v.error_fg_color = GuiColor::from_rgb(255, 80, 80);
    v.window_corner_radius = 6.0f;
    // Black keeps its channels at 0 under premultiplication, so the alpha alone sets how strong
    // the shadow is.
    v.window_shadow = Shadow{{10.0f, 20.0f}, 15.0f, 0.0f, GuiColor::from_premultiplied(0, 0, 0, 96)};
    v.window_fill = gray(27);
    v.window_stroke = {1.0f, gray(60)};
    v.menu_corner_radius = 6.0f;
    v.panel_fill = gray(27);
    v.popup_shadow = Shadow{{6.0f, 10.0f}, 8.0f, 0.0f, GuiColor::from_premultiplied(0, 0, 0, 96)};
    v.modal_backdrop = GuiColor::from_premultiplied(0, 0, 0, 110);
    return v;
}

// Sets the same fields as `dark()`. A role added to one needs a value in the other as well, or it
// keeps its default from the struct.
Visuals Visuals::light() {
    Visuals v;
    v.dark_mode = false;
    v.widgets.noninteractive = widget(gray(248), gray(248), {1.0f, gray(190)}, {1.0f, gray(80)}, 2.0f, 0.0f);
    v.widgets.inactive =
        widget(gray(230), gray(230), {0.0f, GuiColor::transparent()}, {1.0f, gray(60)}, 2.0f, 0.0f);
    // Fills darken step by step here: 230 at rest, 220 hovered, 165 active. In `dark()` hovering
    // brightens (60 to 70) and pressing drops below rest (55).
    v.widgets.hovered = widget(gray(220), gray(220), {1.0f, gray(105)}, {1.5f, gray(0)}, 3.0f, 1.0f);
    v.widgets.active = widget(gray(165), gray(165), {1.0f, gray(0)}, {2.0f, gray(0)}, 2.0f, 1.0f);
    v.widgets.open = widget(gray(220), gray(220), {1.0f, gray(160)}, {1.0f, gray(0)}, 2.0f, 0.0f);
    v.selection = Selection{GuiColor::from_rgb(144, 209, 255), {1.0f, GuiColor::from_rgb(0, 83, 125)}};
    v.hyperlink_color = GuiColor::from_rgb(0, 155, 255);
    v.faint_bg_color = gray(242);
    v.extreme_bg_color = gray(255);
    v.code_bg_color = gray(230);
    v.warn_fg_color = GuiColor::from_rgb(255, 100, 0);
    v.error_fg_color = GuiColor::from_rgb(255, 0, 0);
    v.window_corner_radius = 6.0f;
    v.window_shadow = Shadow{{10.0f, 20.0f}, 15.0f, 0.0f, GuiColor::from_premultiplied(0, 0, 0, 25)};
    v.window_fill = gray(248);
    v.window_stroke = {1.0f, gray(190)};
    v.menu_corner_radius = 6.0f;
    v.panel_fill = gray(248);
    v.popup_shadow = Shadow{{6.0f, 10.0f}, 8.0f, 0.0f, GuiColor::from_premultiplied(0, 0, 0, 25)};
    v.modal_backdrop = GuiColor::from_premultiplied(0, 0, 0, 70);
    return v;
}

// Both sets are built on the first call, whichever theme is asked for, and are then shared; the
// returned reference stays valid until the program exits.
const Visuals& Visuals::of(Theme theme) {
    static const Visuals kDark = dark();
    static const Visuals kLight = light();
    return theme == Theme::Dark ? kDark : kLight;
}

// Assigns only the entries listed, so whatever else the style holds stays as it was. Widget
// expansion and the shadows are not carried over.
void apply_visuals(const Visuals& v, ImGuiStyle& style) {
    ImVec4* c = style.Colors;
    const auto& w = v.widgets;
    c[ImGuiCol_Text] = vec4(v.text_color());
    c[ImGuiCol_TextDisabled] = vec4(v.weak_text_color());
    c[ImGuiCol_WindowBg] = vec4(v.window_fill);
    c[ImGuiCol_ChildBg] = vec4(GuiColor::transparent());
    c[ImGuiCol_PopupBg] = vec4(v.window_fill);
    c[ImGuiCol_Border] = vec4(v.window_stroke.color);
    c[ImGuiCol_BorderShadow] = vec4(GuiColor::transparent());
    c[ImGuiCol_FrameBg] = vec4(w.inactive.bg_fill);
    c[ImGuiCol_FrameBgHovered] = vec4(w.hovered.bg_fill);
    c[ImGuiCol_FrameBgActive] = vec4(w.active.bg_fill);
    c[ImGuiCol_TitleBg] = vec4(v.panel_fill);
    c[ImGuiCol_TitleBgActive] = vec4(w.inactive.bg_fill);
    c[ImGuiCol_TitleBgCollapsed] = vec4(v.panel_fill);
    c[ImGuiCol_MenuBarBg] = vec4(v.panel_fill);
    c[ImGuiCol_ScrollbarBg] = vec4(v.extreme_bg_color);
    c[ImGuiCol_ScrollbarGrab] = vec4(w.inactive.bg_fill);
    c[ImGuiCol_ScrollbarGrabHovered] = vec4(w.hovered.bg_fill);
    c[ImGuiCol_ScrollbarGrabActive] = vec4(w.active.bg_fill);
    c[ImGuiCol_CheckMark] = vec4(w.inactive.fg_stroke.color);
    c[ImGuiCol_SliderGrab] = vec4(v.selection.bg_fill);
    c[ImGuiCol_SliderGrabActive] = vec4(v.selection.stroke.color);
    c[ImGuiCol_Button] = vec4(w.inactive.weak_bg_fill);
    c[ImGuiCol_ButtonHovered] = vec4(w.hovered.weak_bg_fill);
    c[ImGuiCol_ButtonActive] = vec4(w.active.weak_bg_fill);
    // ImGui draws selected rows with this slot, hence the selection colour at rest, while the
    // hovered and active slots take the ordinary widget fills.
    c[ImGuiCol_Header] = vec4(v.selection.bg_fill);
    c[ImGuiCol_HeaderHovered] = vec4(w.hovered.bg_fill);
    c[ImGuiCol_HeaderActive] = vec4(w.active.bg_fill);
    c[ImGuiCol_Separator] = vec4(w.noninteractive.bg_stroke.color);
    c[ImGuiCol_SeparatorHovered] = vec4(w.hovered.bg_stroke.color);
    c[ImGuiCol_SeparatorActive] = vec4(w.active.bg_stroke.color);
    c[ImGuiCol_ResizeGrip] = vec4(w.inactive.bg_fill);
    c[ImGuiCol_ResizeGripHovered] = vec4(w.hovered.bg_fill);
    c[ImGuiCol_ResizeGripActive] = vec4(w.active.bg_fill);
    c[ImGuiCol_Tab] = vec4(w.inactive.weak_bg_fill);
    c[ImGuiCol_TabHovered] = vec4(w.hovered.weak_bg_fill);
    // The selected tab shares the panel's fill, so it blends into a panel below it; the other tabs
    // look like resting buttons.
    c[ImGuiCol_TabActive] = vec4(v.panel_fill);
    c[ImGuiCol_TabUnfocused] = vec4(w.inactive.weak_bg_fill);
    c[ImGuiCol_TabUnfocusedActive] = vec4(v.panel_fill);
    c[ImGuiCol_TableHeaderBg] = vec4(v.faint_bg_color);
    c[ImGuiCol_TableBorderStrong] = vec4(w.noninteractive.bg_stroke.color);
    // Inner table lines reuse the outer border's colour at a factor of 0.5, so they stay fainter
    // in both themes.
    c[ImGuiCol_TableBorderLight] = vec4(w.noninteractive.bg_stroke.color.gamma_multiply(0.5f));
    c[ImGuiCol_TableRowBg] = vec4(GuiColor::transparent());
    c[ImGuiCol_TableRowBgAlt] = vec4(v.faint_bg_color);
    c[ImGuiCol_TextSelectedBg] = vec4(v.selection.bg_fill);
    c[ImGuiCol_DragDropTarget] = vec4(v.selection.stroke.color);
    c[ImGuiCol_NavHighlight] = vec4(v.selection.stroke.color);
    c[ImGuiCol_NavWindowingHighlight] = vec4(v.selection.stroke.color);
    c[ImGuiCol_NavWindowingDimBg] = vec4(v.modal_backdrop);
    c[ImGuiCol_ModalWindowDimBg] = vec4(v.modal_backdrop);

    style.WindowRounding = v.window_corner_radius;
    style.PopupRounding = v.menu_corner_radius;
    style.ChildRounding = 0.0f;
    // The style has a single frame radius for all states, so the resting widget's is used; the
    // hovered radius of 3 does not reach ImGui.
    style.FrameRounding = w.inactive.corner_radius;
    style.GrabRounding = w.inactive.corner_radius;
    style.TabRounding = w.inactive.corner_radius;
    style.WindowBorderSize = v.window_stroke.width;
    style.PopupBorderSize = v.window_stroke.width;
    // Frames get no border from ImGui, so the `bg_stroke` widths of the widget states have no
    // effect through this style.
    style.FrameBorderSize = 0.0f;
}

GuiColor themed_color(Theme theme, GuiColor colour) {
    if (theme == Theme::Light) return colour;
    const auto brighter = [](std::uint8_t c) {
        // The product is capped as a float before the cast, since 200 × 1.5 = 300 would not fit in
        // a byte and becomes 255. The cast truncates: 75 gives 112.5, stored as 112.
        return static_cast<std::uint8_t>(std::min(static_cast<float>(c) * 1.5f, 255.0f));
    };
    return GuiColor::from_premultiplied(brighter(colour.r()), brighter(colour.g()), brighter(colour.b()), 255);
}

// Reads the theme from the context on each call, so a stored result goes stale when the theme
// changes.
GuiColor themed_color(const Context& ctx, GuiColor colour) { return themed_color(ctx.style().theme, colour); }

}  // namespace lib_gui
