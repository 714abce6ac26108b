#pragma once
// The inspection labels on the plan: beside an inspected sign, or beside every sign
// whose messages lead to an inspected target point, a panel tied to the sign by a
// connector line, listing the messages face by face: visibility eye, direction icon,
// the message text (at most 18 characters: longer ones keep 17 and "…") and its
// walking distance in the same words as the sign inspector's Distance column
// (`views::walking_distance_text`: "12.6m", "41.0ft"). The sign's label has a header with the sign's code and the
// pinning hint, and a shadow; a target label shows the code alone.
//
// Every size follows the plan's label font size, called a below, and c = 1.25 a
// (`InspectionLabelMetrics`). The panel's rectangle lies beyond the label offset from
// the sign, on the side the offset points to (`overlay_label_rect`), and never leaves
// the plan: near an edge it turns to the sign's other side (`place_overlay_label`).
//
// Layouts are built per frame as data (`layout_sign_section`); the painters append
// the label's shapes to a sink and report whether the pointer is over the label and
// which row it is over (a copy of that row). Nothing is kept between frames.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/painter/plan_labels.hpp"
#include "lib_gui/plan/painter/shape_sink.hpp"
#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_gui/toolkit/theme.hpp"
#include "lib_gui/views/inspection/overlay_data.hpp"
#include "lib_gui/views/walking_distance.hpp"

namespace lib_gui::plan::painter {

// The pinning hint (Control and Alt with a click, the keys of this platform).
inline constexpr std::string_view kInspectionPinHint = "Ctrl+Alt+Click to pin";
inline constexpr std::string_view kHiddenMessagesDivider = "Hidden messages";

struct InspectionLabelMetrics {
    float c = 0.0f;           // 1.25 a: the size of titles, distances and message texts
    float small_size = 0.0f;  // max(0.82 c, 1): the hint and the divider
    float pad_x = 0.0f;       // max(0.45 c, 2)
    float pad_y = 0.0f;       // max(0.2 c, 1.5)
    float icon_w = 0.0f;      // max(c, 1)
    float icon_h = 0.0f;
    float stroke_w = 0.0f;     // a / 16
    float row_gap = 0.0f;      // max(0.1 c, 1)
    float section_gap = 0.0f;  // max(0.18 c, 1)
    float title_gap = 0.0f;    // max(0.12 c, 1)
    float column_gap = 0.0f;   // max(0.35 c, 2)
    float corner_radius = 0.0f;  // round(0.4 c) within 1..255
    GuiColor connector_color;
    GuiColor text_color;   // the theme's text colour
    GuiColor hover_color;  // the foreground of pressed widgets
    GuiColor weak_color;
    GuiColor fill_color;  // the window fill

    static InspectionLabelMetrics of(float label_font_size, GuiColor connector_color, const Visuals& visuals);
};

// A row's text as the label shows it: trimmed, then 17 characters and "…" when it has
// 19 or more.
std::string inspection_row_text(std::string_view display_text);
// The icon names of a row: "eye" or "eye-off"; the fingerpost arrow on a fingerpost
// sign, else the arrow of its direction icon, else "dice-1".
std::string_view inspection_eye_icon(const views::inspection::SignOverlayRow& row);
std::string_view inspection_direction_icon(const views::inspection::SignOverlayRow& row);

// The label's rectangle and the connector's end: the rectangle starts at anchor +
// offset and extends along the offset's direction ((1, 1) for a zero offset); the end
// is the anchor clamped into the rectangle.
std::pair<lib_geometry::Rect, lib_geometry::Pos2> overlay_label_rect(lib_geometry::Pos2 anchor,
                                                                    lib_geometry::Vec2 offset, float width,
                                                                    float height);

// The rectangle of `overlay_label_rect` kept inside `bounds` (the plan) while the anchor
// lies inside it: along each axis on which it
// crosses an edge, the rectangle goes to the anchor's other side (mirrored about it)
// when it fits there, else it is pushed back inside (its top or left edge inside when
// it is larger than the plan). With no bounds, or an anchor outside them (a sign
// scrolled off the plan), the rectangle stays beside its anchor. The end is the anchor
// clamped into the rectangle.
std::pair<lib_geometry::Rect, lib_geometry::Pos2> place_overlay_label(lib_geometry::Pos2 anchor,
                                                                     lib_geometry::Vec2 offset, float width,
                                                                     float height,
                                                                     const std::optional<lib_geometry::Rect>& bounds);

struct SignMessageRowLayout {
    views::inspection::SignOverlayRow row;
    std::string_view eye_icon;
    std::string_view direction_icon;
    LabelContent distance;
    LabelContent message;
    float width = 0.0f;
    float height = 0.0f;
};

struct SignSectionLayout {
    std::vector<SignMessageRowLayout> rows;
    std::optional<LabelContent> title;
    std::optional<LabelContent> divider;  // "Hidden messages" above the first hidden row
    std::size_t first_hidden = 0;
    float height = 0.0f;
    float width = 0.0f;
};

// The fonts and colours the labels are laid out with.
struct InspectionLabelStyle {
    InspectionLabelMetrics metrics;
    views::WalkingDistanceFormat distances;
    std::span<const fonts::UniversalFallbackFont> fonts;
};

SignSectionLayout layout_sign_section(Context* ctx, const views::inspection::SignOverlayFaceSection& section,
                                      const InspectionLabelStyle& style, bool show_title);

// What a painted label reports: whether the pointer is over it, and a copy of the row
// it is over.
struct InspectionLabelReport {
    std::optional<views::inspection::SignOverlayRow> hovered_row;
    bool hovered = false;
};

// Where the label goes: the sign's screen position and the label offset, inside the
// plan's rectangle when one is given.
struct InspectionLabelPlace {
    lib_geometry::Pos2 anchor;
    lib_geometry::Vec2 offset;
    std::optional<lib_geometry::Rect> bounds{};
};

// The inspected sign's label (header with code and hint, a section per face, shadow).
InspectionLabelReport paint_sign_inspection_label(Context* ctx, ShapeSink& sink,
                                                  std::optional<lib_geometry::Pos2> pointer,
                                                  const views::inspection::SignOverlayData& data,
                                                  InspectionLabelPlace place, const InspectionLabelStyle& style,
                                                  const Visuals& visuals);
// One sign's label in the target overlay (its code, then its sections; no shadow).
InspectionLabelReport paint_target_inspection_label(Context* ctx, ShapeSink& sink,
                                                    std::optional<lib_geometry::Pos2> pointer,
                                                    const views::inspection::TargetMessageOverlaySignData& data,
                                                    InspectionLabelPlace place, const InspectionLabelStyle& style);

}  // namespace lib_gui::plan::painter
