/*
 * Lays out and paints the panels that list sign messages on the plan. Each painter first measures
 * its title and sections, then asks `place_overlay_label` for a rectangle of that size, and only
 * then emits shapes, back to front: connector, panel, texts and icons. Measuring and painting walk
 * the same titles, divider, rows and gaps separately, so a change to the spacing in one must be
 * made in the other. Hover is decided while painting, from the pointer position passed in, and
 * returned in the report. The functions share no state beyond their arguments.
 */
#include "lib_gui/plan/painter/inspection_labels.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/views/direction_cells.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::plan::painter {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

namespace {

constexpr float kInspectionRendererMaxWidth = 1024.0f;
// Passed as the layout width of single-line texts, so that the width does not limit them in
// practice.
constexpr float kInspectionUnboundedWidth = 1.0e6f;

// Vertical steps land on whole 32nds of a point.
float inspection_advance(float amount) { return std::round(amount * 32.0f) / 32.0f; }

LabelContent inspection_plain_text(Context* ctx, std::string_view text, float size, GuiColor color) {
    return layout_plan_text(ctx, fonts::FontFamily::proportional(), text, size, kInspectionUnboundedWidth, color);
}

// Appends `content` with its top-left corner at `at`, in `color`.
void put_inspection_content(ShapeSink& sink, LabelContent content, Pos2 at, GuiColor color) {
    // `content` is this function's own copy, so recolouring and moving it leaves the caller's
    // layout as it was. The colour is set here because a row's hover state is known only once its
    // position is.
    recolor(content, color);
    for (auto& shape : content.shapes) {
        translate(shape, Vec2{at.x, at.y});
        sink.add(shape);
    }
}

void put_inspection_icon(Context* ctx, ShapeSink& sink, std::string_view name, const Rect& rect, GuiColor tint) {
    if (ctx == nullptr) return;
    // The texture is requested in physical pixels, rounded up and at least 1: a side of 10 points
    // at 1.5 pixels per point asks for 15.
    const float side = std::max(rect.width(), rect.height()) * ctx->pixels_per_point();
    auto texture = icon_texture(*ctx, name, static_cast<std::uint32_t>(std::max(1.0f, std::ceil(side))));
    // Without a texture the icon is left out, but the caller still steps past its column, so the
    // texts stay aligned.
    if (!texture) return;
    sink.add(ImageShape{rect, *texture, Rect{Pos2{0.0f, 0.0f}, Pos2{1.0f, 1.0f}}, tint});
}

// The point of `rect` nearest to `point`.
Pos2 clamped_into(Pos2 point, const Rect& rect) {
    return Pos2{std::clamp(point.x, rect.min.x, rect.max.x), std::clamp(point.y, rect.min.y, rect.max.y)};
}

// The span [low, high] along one axis, kept within [min, max]: as it is when it fits,
// else mirrored about `anchor` when the mirror image fits, else pushed back inside (the
// low end wins when the span is the longer).
std::pair<float, float> keep_span_inside(float low, float high, float anchor, float min, float max) {
    // With bounds 0..100, the span 90..130 about anchor 80 mirrors to 30..70. About anchor 10 the
    // mirror image would start at -110, so the span is pushed back to 60..100. A span 90..240 is
    // longer than the bounds and becomes 0..150, overrunning the high end.
    if (low >= min && high <= max) return {low, high};
    const float size = high - low;
    const float mirrored = 2.0f * anchor - high;
    if (mirrored >= min && mirrored + size <= max) return {mirrored, mirrored + size};
    const float start = std::max(min, std::min(low, max - size));
    return {start, start + size};
}

bool inspection_contains(const Rect& rect, const std::optional<Pos2>& pointer) {
    // Edges count as inside on all four sides; no pointer means not inside.
    return pointer && pointer->x >= rect.min.x && pointer->x <= rect.max.x && pointer->y >= rect.min.y &&
           pointer->y <= rect.max.y;
}

SignMessageRowLayout layout_inspection_row(Context* ctx, const views::inspection::SignOverlayRow& row,
                                           const InspectionLabelStyle& style) {
    const auto& m = style.metrics;
    SignMessageRowLayout layout;
    // The row is copied into the layout, so painting and the hover report need only the layout.
    layout.row = row;
    layout.eye_icon = inspection_eye_icon(row);
    layout.direction_icon = inspection_direction_icon(row);
    layout.message = layout_universal_plan_text(ctx, Id::from_text("pathnet_inspection_bidi_renderer"),
                                                inspection_row_text(row.display_text), style.fonts, m.c,
                                                kInspectionRendererMaxWidth, m.c, m.text_color);
    layout.distance =
        inspection_plain_text(ctx, views::walking_distance_text(row.distance, style.distances), m.c, m.text_color);
    // This is the least width the row needs. When the panel is wider, the distance is painted at
    // the right edge and the spare room falls between message and distance.
    layout.width = m.icon_w + m.column_gap + m.icon_w + m.column_gap + layout.message.size.x + m.column_gap +
                   layout.distance.size.x;
    layout.height = std::max({layout.message.size.y, layout.distance.size.y, m.icon_h});
    return layout;
}

// Paints one row across `width` from `top_left`; whether the pointer is over it.
bool paint_inspection_row(Context* ctx, ShapeSink& sink, const SignMessageRowLayout& layout, Pos2 top_left,
                          float width, const std::optional<Pos2>& pointer, const InspectionLabelMetrics& m) {
    // The hit area spans the full content width but not the gap below the row. A pointer in a gap
    // or in the padding is over the label without being over a row.
    const Rect rect{top_left, Pos2{top_left.x + width, top_left.y + layout.height}};
    const bool hovered = inspection_contains(rect, pointer);
    const GuiColor color = hovered ? m.hover_color : m.text_color;
    const float cy = top_left.y + layout.height * 0.5f;
    float x = top_left.x;
    const auto icon_rect = [&](float left) {
        return Rect{Pos2{left, cy - m.icon_h * 0.5f}, Pos2{left + m.icon_w, cy + m.icon_h * 0.5f}};
    };
    put_inspection_icon(ctx, sink, layout.eye_icon, icon_rect(x), color);
    x += m.icon_w + m.column_gap;
    put_inspection_icon(ctx, sink, layout.direction_icon, icon_rect(x), color);
    x += m.icon_w + m.column_gap;
    put_inspection_content(sink, layout.message, Pos2{x, cy - layout.message.size.y * 0.5f}, color);
    put_inspection_content(sink, layout.distance,
                           Pos2{rect.max.x - layout.distance.size.x, cy - layout.distance.size.y * 0.5f}, color);
    return hovered;
}

// Paints the sections from `top_left` (x at the content's left) down, over the content
// width; notes the hovered row in `report`.
void paint_inspection_sections(Context* ctx, ShapeSink& sink, const std::vector<SignSectionLayout>& sections,
                               Pos2 top_left, float width, const std::optional<Pos2>& pointer,
                               const InspectionLabelMetrics& m, InspectionLabelReport& report) {
    // Each step down is rounded to a 32nd, while the panel's height was summed from unrounded
    // sizes. The two can drift apart by at most 1/64 of a point per step.
    float y = top_left.y;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const auto& section = sections[s];
        if (section.title) {
            put_inspection_content(sink, *section.title, Pos2{top_left.x, y}, m.text_color);
            y += inspection_advance(section.title->size.y + m.title_gap);
        }
        for (std::size_t i = 0; i < section.rows.size(); ++i) {
            // With five rows of which two are selected, the divider goes above index 2; with none
            // selected it goes above the first row. Only the count is consulted, so the selected
            // rows must come first in the section.
            if (i == section.first_hidden && section.divider) {
                put_inspection_content(sink, *section.divider, Pos2{top_left.x, y}, m.weak_color);
                y += inspection_advance(section.divider->size.y + m.title_gap);
            }
            const auto& row = section.rows[i];
            if (paint_inspection_row(ctx, sink, row, Pos2{top_left.x, y}, width, pointer, m)) {
                report.hovered = true;
                report.hovered_row = row.row;
            }
            // The last row adds no gap, matching the (rows - 1) gaps counted in
            // `layout_sign_section`.
            y += inspection_advance(row.height + (i + 1 < section.rows.size() ? m.row_gap : 0.0f));
        }
        if (s + 1 < sections.size()) y += inspection_advance(m.section_gap);
    }
}

std::vector<SignSectionLayout> layout_inspection_sections(
    Context* ctx, const std::vector<views::inspection::SignOverlayFaceSection>& sections,
    const InspectionLabelStyle& style) {
    std::vector<SignSectionLayout> layouts;
    layouts.reserve(sections.size());
    // A lone section goes untitled; face titles appear only when there are several to tell apart.
    for (const auto& section : sections) layouts.push_back(layout_sign_section(ctx, section, style, sections.size() > 1));
    return layouts;
}

}  // namespace

InspectionLabelMetrics InspectionLabelMetrics::of(float a, GuiColor connector_color, const Visuals& visuals) {
    InspectionLabelMetrics m;
    // `c` must be set first, as most sizes below derive from it. For a = 16, c is 20, giving pad_x
    // 9, pad_y 4, row_gap 2 and corner radius 8. For a = 2, c is 2.5 and 0.45 c is only 1.125, so
    // the floor sets pad_x to 2. The stroke width has no floor and keeps shrinking with a.
    m.c = 1.25f * a;
    m.small_size = std::max(0.82f * m.c, 1.0f);
    m.pad_x = std::max(0.45f * m.c, 2.0f);
    m.pad_y = std::max(0.2f * m.c, 1.5f);
    m.icon_w = std::max(m.c, 1.0f);
    m.icon_h = m.icon_w;
    m.stroke_w = 0.0625f * a;
    m.row_gap = std::max(0.1f * m.c, 1.0f);
    m.section_gap = std::max(0.18f * m.c, 1.0f);
    m.title_gap = std::max(0.12f * m.c, 1.0f);
    m.column_gap = std::max(0.35f * m.c, 2.0f);
    m.corner_radius = std::clamp(std::round(0.4f * m.c), 1.0f, 255.0f);
    m.connector_color = connector_color;
    m.text_color = visuals.text_color();
    m.hover_color = visuals.widgets.active.fg_stroke.color;
    m.weak_color = visuals.weak_text_color();
    m.fill_color = visuals.window_fill;
    return m;
}

std::string inspection_row_text(std::string_view display_text) {
    // Trimming comes before counting, so surrounding white space neither uses up the limit nor
    // causes a cut.
    const std::string_view trimmed = lib_utils::text::trim_white_space(display_text);
    std::size_t count = 0;
    std::size_t cut = trimmed.size();
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx. Skipping them counts code points, not
        // bytes, and ensures that `cut` falls on the first byte of a character, never inside one.
        // A combining accent counts as a character of its own.
        if ((static_cast<unsigned char>(trimmed[i]) & 0xC0) == 0x80) continue;
        // Seventeen characters have been passed here, so `cut` is the byte offset of the
        // eighteenth.
        if (count == 17) cut = i;
        ++count;
    }
    // Eighteen characters are kept whole: cutting to 17 and adding the ellipsis would give the
    // same length and lose text.
    if (count <= 18) return std::string(trimmed);
    return std::string(trimmed.substr(0, cut)) + "…";
}

std::string_view inspection_eye_icon(const views::inspection::SignOverlayRow& row) {
    return row.selected ? "eye" : "eye-off";
}

std::string_view inspection_direction_icon(const views::inspection::SignOverlayRow& row) {
    // The fingerpost test comes first, so such a row shows this icon even when it also has a
    // direction icon.
    if (row.fingerpost) return "arrow-square-fingerpost";
    if (!row.direction_icon) return "dice-1";
    return lib_gui::views::direction_icon_name(*row.direction_icon);
}

std::pair<Rect, Pos2> overlay_label_rect(Pos2 anchor, Vec2 offset, float width, float height) {
    // Only the signs of the components are used below. A nearly zero offset keeps (1, 1), so the
    // label then extends right and down whatever the tiny offset's signs.
    Vec2 direction{1.0f, 1.0f};
    const float length_sq = offset.x * offset.x + offset.y * offset.y;
    if (length_sq > 1.1920929e-7f) {
        const float length = std::sqrt(length_sq);
        direction = Vec2{offset.x / length, offset.y / length};
    }
    // For anchor (100, 100), offset (-20, 10) and size 80 by 30, left is 100 - 20 - 80 = 0 and top
    // is 110. The rectangle is (0, 110) to (80, 140) and the connector ends at its corner (80,
    // 110). A zero component counts as positive.
    const float left = direction.x >= 0.0f ? anchor.x + offset.x : anchor.x + offset.x - width;
    const float top = direction.y >= 0.0f ? anchor.y + offset.y : anchor.y + offset.y - height;
    const Rect rect{Pos2{left, top}, Pos2{left + width, top + height}};
    return {rect, clamped_into(anchor, rect)};
}

std::pair<Rect, Pos2> place_overlay_label(Pos2 anchor, Vec2 offset, float width, float height,
                                          const std::optional<Rect>& bounds) {
    auto placed = overlay_label_rect(anchor, offset, width, height);
    // The anchor test must come before any moving: otherwise the label of a sign outside the plan
    // would be pulled to the plan's edge.
    if (!bounds || !bounds->is_finite() || !inspection_contains(*bounds, anchor)) return placed;
    Rect& rect = placed.first;
    // The axes are handled separately, so a label can flip sideways and keep its vertical place.
    // With bounds 0..100 on both axes, anchor (90, 50), offset (5, 5) and size 40 by 20, x goes
    // from 95..135 to 45..85 while y stays 55..75.
    const auto [left, right] = keep_span_inside(rect.min.x, rect.max.x, anchor.x, bounds->min.x, bounds->max.x);
    const auto [top, bottom] = keep_span_inside(rect.min.y, rect.max.y, anchor.y, bounds->min.y, bounds->max.y);
    rect = Rect{Pos2{left, top}, Pos2{right, bottom}};
    // The first connector end was clamped into the unmoved rectangle, so it is found again; in the
    // example above it becomes (85, 55).
    placed.second = clamped_into(anchor, rect);
    return placed;
}

SignSectionLayout layout_sign_section(Context* ctx, const views::inspection::SignOverlayFaceSection& section,
                                      const InspectionLabelStyle& style, bool show_title) {
    const auto& m = style.metrics;
    SignSectionLayout layout;
    if (show_title) layout.title = inspection_plain_text(ctx, section.label, m.c, m.text_color);
    // A divider exists only when at least one row is hidden. Then `first_hidden` is a valid row
    // index, so the height and width reserved for the divider below are really used in painting.
    if (section.selected_count < section.rows.size()) {
        layout.divider = inspection_plain_text(ctx, kHiddenMessagesDivider, m.small_size, m.weak_color);
    }
    layout.rows.reserve(section.rows.size());
    for (const auto& row : section.rows) layout.rows.push_back(layout_inspection_row(ctx, row, style));
    // Capped at the row count; when nothing is hidden it equals that count and the paint loop
    // never reaches it.
    layout.first_hidden = std::min(section.rows.size(), section.selected_count);
    if (layout.title) {
        layout.height += layout.title->size.y + m.title_gap;
        layout.width = layout.title->size.x;
    }
    // The check also guards the unsigned `rows.size() - 1`, which would wrap round for an empty
    // section. With title 20, title_gap 2, three rows of 20, row_gap 2 and divider 16, the height
    // is 22 + 60 + 4 + 18 = 104.
    if (!layout.rows.empty()) {
        for (const auto& row : layout.rows) {
            layout.height += row.height;
            layout.width = std::max(layout.width, row.width);
        }
        layout.height += static_cast<float>(layout.rows.size() - 1) * m.row_gap;
        if (layout.divider) layout.height += layout.divider->size.y + m.title_gap;
    }
    if (layout.divider) layout.width = std::max(layout.width, layout.divider->size.x);
    return layout;
}

InspectionLabelReport paint_sign_inspection_label(Context* ctx, ShapeSink& sink, std::optional<Pos2> pointer,
                                                  const views::inspection::SignOverlayData& data,
                                                  InspectionLabelPlace place, const InspectionLabelStyle& style,
                                                  const Visuals& visuals) {
    const auto& m = style.metrics;
    const LabelContent title = inspection_plain_text(ctx, data.title, m.c, m.text_color);
    const LabelContent hint = inspection_plain_text(ctx, kInspectionPinHint, m.small_size, m.weak_color);
    const float header_h = std::max(title.size.y, hint.size.y);
    const auto sections = layout_inspection_sections(ctx, data.sections, style);
    // The column gap keeps title and hint apart when the header is the widest part; a wider
    // section moves the hint further right.
    float width = title.size.x + m.column_gap + hint.size.x;
    float height = header_h;
    for (const auto& section : sections) {
        width = std::max(width, section.width);
        // One gap precedes each section, the first included, to match the steps taken while
        // painting.
        height += m.section_gap + section.height;
    }
    const auto [rect, end] =
        place_overlay_label(place.anchor, place.offset, width + 2.0f * m.pad_x, height + 2.0f * m.pad_y, place.bounds);

    // Added before the panel, so the fill covers any part of the line that reaches under it.
    sink.add(LineSegmentShape{place.anchor, end, Stroke{m.stroke_w, m.connector_color}});
    const Shadow& shadow = visuals.popup_shadow;
    // A fully transparent shadow adds no shape. Otherwise the panel's rectangle is moved by the
    // offset and grown by the spread on each side, and its corner radius grows by the same amount.
    if (shadow.color.rgba[3] != 0) {
        const Rect shadow_rect{Pos2{rect.min.x + shadow.offset.x - shadow.spread, rect.min.y + shadow.offset.y - shadow.spread},
                               Pos2{rect.max.x + shadow.offset.x + shadow.spread, rect.max.y + shadow.offset.y + shadow.spread}};
        sink.add(RectShape{shadow_rect, m.corner_radius + shadow.spread, shadow.color, Stroke{}});
    }
    sink.add(RectShape{rect, m.corner_radius, m.fill_color, Stroke{m.stroke_w, m.connector_color}});

    InspectionLabelReport report;
    // Tested against the whole panel, padding included; `paint_inspection_sections` adds the
    // hovered row afterwards.
    report.hovered = inspection_contains(rect, pointer);
    const Pos2 content{rect.min.x + m.pad_x, rect.min.y + m.pad_y};
    // The hint's font is smaller than the title's, so each is centred in the header height on its
    // own.
    put_inspection_content(sink, title, Pos2{content.x, content.y + (header_h - title.size.y) * 0.5f}, m.text_color);
    put_inspection_content(sink, hint,
                           Pos2{content.x + width - hint.size.x, content.y + (header_h - hint.size.y) * 0.5f},
                           m.weak_color);
    float y = content.y + inspection_advance(header_h);
    if (!sections.empty()) y += inspection_advance(m.section_gap);
    paint_inspection_sections(ctx, sink, sections, Pos2{content.x, y}, width, pointer, m, report);
    return report;
}

InspectionLabelReport paint_target_inspection_label(Context* ctx, ShapeSink& sink, std::optional<Pos2> pointer,
                                                    const views::inspection::TargetMessageOverlaySignData& data,
                                                    InspectionLabelPlace place, const InspectionLabelStyle& style) {
    const auto& m = style.metrics;
    const LabelContent title = inspection_plain_text(ctx, data.title, m.c, m.text_color);
    const auto sections = layout_inspection_sections(ctx, data.sections, style);
    // There is no hint here, so the title alone sets the starting width and the header height.
    float width = title.size.x;
    float height = title.size.y;
    for (const auto& section : sections) {
        width = std::max(width, section.width);
        height += m.section_gap + section.height;
    }
    const auto [rect, end] =
        place_overlay_label(place.anchor, place.offset, width + 2.0f * m.pad_x, height + 2.0f * m.pad_y, place.bounds);
    sink.add(LineSegmentShape{place.anchor, end, Stroke{m.stroke_w, m.connector_color}});
    sink.add(RectShape{rect, m.corner_radius, m.fill_color, Stroke{m.stroke_w, m.connector_color}});

    InspectionLabelReport report;
    report.hovered = inspection_contains(rect, pointer);
    const Pos2 content{rect.min.x + m.pad_x, rect.min.y + m.pad_y};
    put_inspection_content(sink, title, content, m.text_color);
    float y = content.y;
    // Title and gap are rounded as one step. With no sections nothing is painted below the title,
    // so `y` needs no move.
    if (!sections.empty()) y += inspection_advance(title.size.y + m.section_gap);
    paint_inspection_sections(ctx, sink, sections, Pos2{content.x, y}, width, pointer, m, report);
    return report;
}

}  // namespace lib_gui::plan::painter
