/*
 * Turns one path point into shapes for the plan. `pathpoint_shapes` takes colour and symbol from
 * the point's kind, adjusts them for hovering and selection, and appends from back to front:
 * rings, selection outline, symbol, inner dot, label. It builds them around (0, 0) and moves them
 * to the point's screen position in one last step. Animated rings set `frame.wants_repaint`, and
 * the texts of target points are kept between calls in `frame.target_labels`.
 */
#include "lib_gui/plan/painter/point_shapes.hpp"

#include <cmath>

#include <fmt/format.h>

#include "lib_gui/plan/painter/plan_colors.hpp"
#include "lib_gui/plan/painter/plan_labels.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/text/script_queries.hpp"
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"
#include "lib_gui/views/destination_display.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::painter {

using lib_geometry::Pos2;
using lib_geometry::Vec2;
using lib_model::path::PathPointKind;
using lib_settings::project::PathPointKindFlags;

namespace {

// The cosines of 45° and 30°: with them the corners of the square and the triangles lie at
// distance `s` from the centre, like those of the diamond.
constexpr float kHalfSqrt2 = 0.70710677f;
constexpr float kHalfSqrt3 = 0.8660254f;

// Replaces the colour's own alpha instead of scaling it. `alpha` runs from 0 to 255 and is
// clamped, since converting an out-of-range float to a byte is undefined.
GuiColor ring_color(GuiColor highlighted, float alpha) {
    const auto straight = highlighted.to_rgba_unmultiplied();
    const auto a = static_cast<std::uint8_t>(std::clamp(std::round(alpha), 0.0f, 255.0f));
    return GuiColor::from_rgba_unmultiplied(straight[0], straight[1], straight[2], a);
}

// Rounds down rather than towards zero, so negative values wrap as well: -0.25 gives 0.75.
float pulse_fraction(double v) { return static_cast<float>(v - std::floor(v)); }

// The target point's label, from the frame's kept texts when they are current.
std::string target_label(const lib_model::model::Model& model, const lib_model::PathPointId& point,
                         const lib_i18n::UiContext& texts, const void* language, TargetLabelTexts* kept) {
    if (kept == nullptr || language == nullptr) return views::target_point_ui_label(model, point, texts);
    const std::uint64_t paths = model.paths.revision().value();
    const std::uint64_t dictionary = model.destination_dictionary_revision();
    // A label depends on the paths, the destination dictionary and the language, so a change in
    // any of them drops every kept label, not just this point's.
    if (kept->paths_revision != paths || kept->dictionary_revision != dictionary || kept->texts != language) {
        kept->labels.clear();
        kept->paths_revision = paths;
        kept->dictionary_revision = dictionary;
        kept->texts = language;
    }
    const auto found = kept->labels.find(point);
    if (found != kept->labels.end()) return found->second;
    return kept->labels.emplace(point, views::target_point_ui_label(model, point, texts)).first->second;
}

}  // namespace

PathPointShape symbol_for_kind(PathPointKind kind) {
    switch (kind) {
        case PathPointKind::DecisionPoint: return PathPointShape::Diamond;
        case PathPointKind::TargetPoint: return PathPointShape::Square;
        case PathPointKind::PathPoint: break;
    }
    return PathPointShape::Circle;
}

// `s` is the distance from the centre to the corners or line ends, and the circle's radius. The
// cross, plus and asterisk consist of lines alone: they ignore `fill` and show only through
// `stroke`. Screen y grows downwards, so the upward triangle has its tip at `c.y - s`.
void symbol_shapes(PathPointShape kind, GuiColor fill, std::optional<Stroke> stroke, std::vector<Shape>& out,
                   Pos2 c, float s) {
    const Stroke outline = stroke && !stroke->is_empty() && stroke->color != GuiColor::transparent() ? *stroke
                                                                                                     : Stroke{};
    // The callers below list their corners clockwise as seen on the screen; a new symbol should
    // keep to that order.
    const auto polygon = [&](std::initializer_list<Pos2> points) {
        out.push_back(PathShape{std::vector<Pos2>(points), true, fill, outline});
    };
    const auto line = [&](Pos2 a, Pos2 b) { out.push_back(LineSegmentShape{a, b, outline}); };
    const float k = kHalfSqrt2 * s;
    switch (kind) {
        case PathPointShape::Circle: out.push_back(CircleShape{c, s, fill, outline}); break;
        case PathPointShape::Diamond:
            polygon({{c.x, c.y + s}, {c.x - s, c.y}, {c.x, c.y - s}, {c.x + s, c.y}});
            break;
        case PathPointShape::Square:
            polygon({{c.x - k, c.y + k}, {c.x - k, c.y - k}, {c.x + k, c.y - k}, {c.x + k, c.y + k}});
            break;
        case PathPointShape::Cross:
            line({c.x - k, c.y - k}, {c.x + k, c.y + k});
            line({c.x - k, c.y + k}, {c.x + k, c.y - k});
            break;
        case PathPointShape::Plus:
            line({c.x - s, c.y}, {c.x + s, c.y});
            line({c.x, c.y - s}, {c.x, c.y + s});
            break;
        case PathPointShape::TriangleUp:
            polygon({{c.x, c.y - s}, {c.x + kHalfSqrt3 * s, c.y + 0.5f * s}, {c.x - kHalfSqrt3 * s, c.y + 0.5f * s}});
            break;
        case PathPointShape::TriangleDown:
            polygon({{c.x, c.y + s}, {c.x - kHalfSqrt3 * s, c.y - 0.5f * s}, {c.x + kHalfSqrt3 * s, c.y - 0.5f * s}});
            break;
        case PathPointShape::TriangleLeft:
            polygon({{c.x - s, c.y}, {c.x + 0.5f * s, c.y - kHalfSqrt3 * s}, {c.x + 0.5f * s, c.y + kHalfSqrt3 * s}});
            break;
        case PathPointShape::TriangleRight:
            polygon({{c.x + s, c.y}, {c.x - 0.5f * s, c.y + kHalfSqrt3 * s}, {c.x - 0.5f * s, c.y - kHalfSqrt3 * s}});
            break;
        case PathPointShape::Asterisk:
            line({c.x, c.y - s}, {c.x, c.y + s});
            line({c.x - kHalfSqrt3 * s, c.y + 0.5f * s}, {c.x + kHalfSqrt3 * s, c.y - 0.5f * s});
            line({c.x - kHalfSqrt3 * s, c.y - 0.5f * s}, {c.x + kHalfSqrt3 * s, c.y + 0.5f * s});
            break;
    }
}

// Pads to two digits and never cuts: 7 gives P07, 123 gives P123.
std::string pathpoint_number_label(std::uint32_t idx) { return fmt::format("P{:02}", idx); }

lib_utils::Status pathpoint_shapes(const lib_model::model::Model& model, const lib_model::path::PathPoint& point,
                                   const DrawableProps& props, const plan::PathnetGeometryContext& view,
                                   PlanFrame& frame, const lib_settings::settings::Settings& settings,
                                   float base_shape_size, std::vector<Shape>& out) {
    // `out` may already hold other shapes; only those from here on are moved at the end.
    const std::size_t first = out.size();
    const Pos2 p = view.model_to_screen_pos(point.pos2);
    const auto& style = settings.style;
    const auto& project = settings.project;
    GuiColor color;
    PathPointKindFlags flag = PathPointKindFlags::PATH_POINT;
    switch (point.kind) {
        case PathPointKind::DecisionPoint:
            color = GuiColor::from_straight(style.color_dp);
            flag = PathPointKindFlags::DECISION_POINT;
            break;
        case PathPointKind::TargetPoint:
            color = GuiColor::from_straight(style.color_tp);
            flag = PathPointKindFlags::TARGET_POINT;
            break;
        case PathPointKind::PathPoint: color = GuiColor::from_straight(style.color_pp); break;
    }
    const PathPointShape symbol = symbol_for_kind(point.kind);
    float s = project.point_size_factor * base_shape_size;

    const auto drag_target = view.destination_drag_hover_target();
    const bool is_drag_target = drag_target && *drag_target == point.id;
    const bool is_message_target = view.sign_message_hover_target_contains(point.id);
    const auto pulses = view.destination_drag_pulses();

    // Hovering wins over selection, so a point that is both is brightened once, not twice. The
    // changed `s` and `color` carry on into the rings, outline and symbol below, and the colour
    // into the label too.
    if (is_message_target || props.hovered) {
        s *= 1.2f;
        color = brightened(color);
    } else if (props.selected) {
        color = brightened(color);
    }

    const Pos2 origin{0.0f, 0.0f};
    if (is_drag_target || is_message_target) {
        frame.wants_repaint = true;
        const float f = pulse_fraction(0.9 * frame.now);
        // Two rings half a cycle apart, each growing from 1.5 to 2.4 times `s` while its alpha
        // falls from 150 to 0. At f = 0.7 the phases are 0.7 and 0.2, the radii 2.13 s and 1.68 s,
        // the alphas 45 and 120.
        for (const float offset : {0.0f, 0.5f}) {
            const float phase = pulse_fraction(static_cast<double>(offset) + f);
            out.push_back(CircleShape{origin, (phase * 0.9f + 1.5f) * s, GuiColor::transparent(),
                                      Stroke{1.4f, ring_color(color, (1.0f - phase) * 150.0f)}});
        }
    }
    for (const auto& pulse : pulses) {
        if (pulse.point != point.id) continue;
        const float d = static_cast<float>(frame.now - pulse.started);
        // Written as a negation so that a time that is not a number is skipped too, along with
        // pulses that have not begun or are over. Repainting is asked for only after this test, so
        // a finished pulse stops asking.
        if (!(d >= 0.0f && d <= 0.45f)) continue;
        frame.wants_repaint = true;
        const float t = d / 0.45f;
        out.push_back(CircleShape{origin, (t * 1.3f + 1.4f) * s, GuiColor::transparent(),
                                  Stroke{1.8f, ring_color(color, (1.0f - t) * 190.0f)}});
    }
    if (props.selected) {
        const auto strokes = selection_strokes(0.25f * s);
        // Indexed by stroke, so a change in the number of strokes from `selection_strokes` needs a
        // matching change here. Each outline is pushed out by this share of its own width, and the
        // symbol drawn afterwards covers its inner part.
        constexpr float kGrow[3] = {0.25f, 0.12f, 0.08f};
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            symbol_shapes(symbol, GuiColor::transparent(), strokes[i], out, origin, s + kGrow[i] * strokes[i].width);
        }
    }
    symbol_shapes(symbol, color, std::nullopt, out, origin, s);
    // Has to follow the symbol, which would otherwise cover the dot.
    if (point.kind == PathPointKind::DecisionPoint && !point.only_keep_best_route_per_target) {
        out.push_back(CircleShape{origin, s / 3.0f, GuiColor::from_straight(style.color_pp), Stroke{}});
    }

    if (props.selected || props.dragged || project.show_pp_labels.contains(flag)) {
        // Font size and offset come from `base_shape_size`, not from `s`, so the label neither
        // grows nor shifts when the point is hovered. With a base size of 10 and `label_rayon` (0,
        // -1) the offset is (0, -22).
        const float font_size = project.label_size_factor * base_shape_size;
        const Vec2 offset{1.2f * base_shape_size * point.label_rayon.x, 2.2f * base_shape_size * point.label_rayon.y};
        if (point.kind != PathPointKind::TargetPoint) {
            styled_shapes(frame.gui, pathpoint_number_label(point.idx), color, std::nullopt, out, offset.x, offset.y,
                          font_size);
        } else {
            const auto& texts =
                frame.gui != nullptr ? i18n::context(*frame.gui) : i18n::fallback_context();
            // Without a GUI context the language is passed as null, which makes `target_label`
            // work the text out afresh and leave the kept ones alone.
            const std::string label = target_label(model, point.id, texts,
                                                   frame.gui != nullptr ? texts.active().get() : nullptr,
                                                   frame.target_labels);
            const auto fonts = lib_gui::views::toolkit_fonts(model.universal_font_order);
            LabelContent content =
                layout_universal_plan_text(frame.gui, Id::from_text("pathpoint_label_bidi_renderer"), label, fonts,
                                           font_size, 12.5f * font_size, 1.2f * font_size, color);
            label_box_shapes(std::move(content), color, std::nullopt, out, offset, font_size);
        }
    }

    // The rings, symbol and label above all assume the point at (0, 0); a shape appended after
    // this loop would stay at the screen's origin.
    for (std::size_t i = first; i < out.size(); ++i) translate(out[i], Vec2{p.x, p.y});
    return {};
}

}  // namespace lib_gui::plan::painter
