/*
 * Turns a selection into an SVG in passes. The selected ids are first reduced to those the model
 * still knows, then resolved into items with screen positions, labels and badges while the bounds
 * grow around them. The padded bounds give the document's size and the shift from screen to
 * document coordinates, and only then are elements written: symbols, segments, association lines,
 * signs, points. Items borrow pointers from the model, so its read lock has to last through the
 * whole call.
 */
#include "lib_gui/plan/exporter/selection_export.hpp"

#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "lib_gui/plan/exporter/plan_layers.hpp"
#include "lib_gui/plan/exporter/point_label.hpp"
#include "lib_gui/plan/exporter/sign_label.hpp"
#include "lib_gui/plan/exporter/svg_context.hpp"
#include "lib_gui/plan/exporter/svg_document.hpp"
#include "lib_gui/plan/exporter/svg_symbols.hpp"
#include "lib_gui/plan/painter/point_shapes.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/views/destination_display.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::exporter {
namespace {

using lib_geometry::Pos2;
using lib_model::model::Model;
using lib_model::path::PathPoint;
using lib_model::path::PathPointKind;
using lib_settings::project::PathPointKindFlags;

// The sets merge duplicates, so a point that is selected and also ends a selected segment is drawn
// once. Points brought in by a segment or a sign enter points_to_draw only; that difference later
// decides whether a label is unconditional.
SelectionExportData collect_selection_export_data(const viewport::Selection& selection, const Model& model) {
    SelectionExportData data;
    for (const auto& id : selection.pathpoints()) {
        if (model.pathpoint_by_id(id)) {
            data.selected_points.insert(id);
            data.points_to_draw.insert(id);
        }
    }
    for (const auto& id : selection.pathsegments()) {
        const auto index = model.pathsegment_index_by_id(id);
        if (!index) continue;
        data.segments.insert(id);
        if (auto ends = model.pathsegment_endpoints(*index)) {
            for (const auto end : {ends->first, ends->second}) {
                if (auto point = model.pathpoint(end)) data.points_to_draw.insert((*point)->id);
            }
        }
    }
    for (const auto& key : selection.signs()) {
        const auto* sign = model.signs.get(key);
        if (sign == nullptr) continue;
        data.signs.insert(key);
        // This id is not looked up here, so points_to_draw may name a point the model lacks;
        // selection_svg skips it.
        data.points_to_draw.insert(sign->decision_point);
    }
    return data;
}

// Returns null for an id the model does not know. The pointer leads into the model and is valid
// only while the model stays unchanged.
const PathPoint* selection_point(const Model& model, const lib_model::PathPointId& id) {
    auto index = model.pathpoint_index_by_id(id);
    if (!index) return nullptr;
    auto point = model.pathpoint(*index);
    return point ? *point : nullptr;
}

PathPointKindFlags selection_kind_flag(PathPointKind kind) {
    switch (kind) {
        case PathPointKind::DecisionPoint: return PathPointKindFlags::DECISION_POINT;
        case PathPointKind::TargetPoint: return PathPointKindFlags::TARGET_POINT;
        case PathPointKind::PathPoint: break;
    }
    return PathPointKindFlags::PATH_POINT;
}

// The reference points into ctx, so it must not outlive it.
const std::string& selection_point_color(PathPointKind kind, const SvgContext& ctx) {
    switch (kind) {
        case PathPointKind::DecisionPoint: return ctx.color_dp;
        case PathPointKind::TargetPoint: return ctx.color_tp;
        case PathPointKind::PathPoint: break;
    }
    return ctx.color_pp;
}

// Everything the document shows of the selection, worked out once for the bounds and
// for the drawing.
struct SelectionPointItem {
    const PathPoint* point = nullptr;
    Pos2 screen;
    // Stays empty for a point without a label, and the geometry is then unused.
    std::optional<std::string> label;
    PointLabelGeometry geometry;
};
struct SelectionSignItem {
    lib_model::SignKey key;
    const lib_model::sign::Sign* sign = nullptr;
    // Null when the model has no such sign type. The sign's position still counts for the bounds,
    // but nothing is drawn for it.
    const lib_model::sign::sign_type::SignType* type = nullptr;
    Pos2 screen;
    std::string code;
    // In screen coordinates and used for the bounds only; the drawing works it out again in
    // document coordinates.
    BadgeRect badge;
};

struct SelectionBounds {
    // NaN means that nothing was added yet. fmin and fmax return the other operand when one is
    // NaN, so the first point sets all four values without a special case; std::min and std::max
    // would not do this reliably.
    float min_x = NAN, min_y = NAN, max_x = NAN, max_y = NAN;
    void add(Pos2 p) {
        min_x = std::fmin(min_x, p.x);
        min_y = std::fmin(min_y, p.y);
        max_x = std::fmax(max_x, p.x);
        max_y = std::fmax(max_y, p.y);
    }
};

}  // namespace

// Both read guards are held until the document is written, since selection_svg works on references
// into the model and settings.
lib_utils::Result<std::string> selection_to_svg(const viewport::LevelViewport& viewport, Context& ctx) {
    const auto model = viewport.model().read();
    const auto settings = viewport.settings().read();
    auto svg = selection_svg({viewport.selection(), viewport.level_key(), viewport.view()}, *model, *settings,
                             i18n::context(ctx));
    if (!svg) return std::unexpected(svg.error());
    return std::move(svg->svg);
}

lib_utils::Result<viewport::SelectionSvg> selection_svg(const SelectionOnScreen& on_screen, const Model& model,
                                                        const lib_settings::settings::Settings& settings,
                                                        const lib_i18n::UiContext& ui) {
    if (on_screen.selection.empty()) return lib_utils::fail("selection is empty");

    const SelectionExportData data = collect_selection_export_data(on_screen.selection, model);
    // Catches a selection that has ids of which none exists any more, which the first check cannot
    // see.
    if (data.points_to_draw.empty() && data.segments.empty() && data.signs.empty()) {
        return lib_utils::fail("selection is empty");
    }

    // The base size belongs to the current view, so every size in the context is in the same
    // screen units as the positions from to_screen.
    const float base_size =
        viewport::base_shape_size(on_screen.view, model, on_screen.level, settings.project.base_size_factor);
    const SvgContext ctx = build_svg_context_with_base_size(settings, base_size);
    const auto show_labels = settings.project.show_pp_labels;
    const auto to_screen = [&](Pos2 p) { return on_screen.view.model_to_screen(p); };

    SelectionBounds bounds;
    bool any_position = false;
    std::vector<SelectionPointItem> points;
    for (const auto& id : data.points_to_draw) {
        const PathPoint* point = selection_point(model, id);
        if (point == nullptr) continue;
        SelectionPointItem item{point, to_screen(point->pos2), std::nullopt, {}};
        bounds.add(item.screen);
        any_position = true;
        if (data.selected_points.contains(id) || show_labels.contains(selection_kind_flag(point->kind))) {
            item.label = point->kind == PathPointKind::TargetPoint
                             ? views::target_point_ui_label(model, id, ui)
                             : painter::pathpoint_number_label(point->idx);
            // The geometry is an offset from the point, so it is reused unchanged when the point
            // is drawn in document coordinates.
            item.geometry = point_label_geometry(point->label_rayon, svg_char_count(*item.label), ctx);
            const auto box = point_label_box(item.screen, item.geometry);
            bounds.add(box.min);
            bounds.add(box.max);
        }
        points.push_back(std::move(item));
    }
    std::vector<SelectionSignItem> signs;
    for (const auto& key : data.signs) {
        const auto* sign = model.signs.get(key);
        if (sign == nullptr) continue;
        SelectionSignItem item{key, sign, model.sign_types.get(sign->id.stk), to_screen(sign->pos2), {}, {}};
        bounds.add(item.screen);
        any_position = true;
        if (item.type != nullptr) {
            auto code = model.sign_display_code(key);
            // A sign without a display code still gets a badge, with a translated placeholder
            // text.
            item.code = code ? std::move(*code) : ui.text("report-unknown-sign");
            item.badge = sign_badge_rect(item.screen, sign->label_rayon, svg_char_count(item.code),
                                         item.type->face_configuration, ctx);
            bounds.add({item.badge.x0, item.badge.y0});
            bounds.add({item.badge.x1, item.badge.y1});
        }
        signs.push_back(std::move(item));
    }
    // Segments add no position themselves. If only segments remain and none of their ends
    // resolves, the bounds are still NaN and the call ends here.
    if (!any_position) return lib_utils::fail("selection has no drawable items");

    // Only centres, label boxes and badges were added, so the padding makes room for the symbols
    // around the centres. One unlabelled point at x = 100 with B = 10 gives min_x 70, max_x 130
    // and a width of 60.
    const float pad = 3.0f * base_size;
    float min_x = bounds.min_x - pad, min_y = bounds.min_y - pad;
    float max_x = bounds.max_x + pad, max_y = bounds.max_y + pad;
    float wd = max_x - min_x;
    float hd = max_y - min_y;
    // Widens to 1 about the middle: a lone point at x = 5 with B = 0.1 spans 4.7 to 5.3, so min_x
    // becomes 4.5. max_x is not updated, and from here on only min_x and wd count.
    if (wd < 1.0f) {
        min_x = (min_x + max_x) / 2.0f - 0.5f;
        wd = 1.0f;
    }
    if (hd < 1.0f) {
        min_y = (min_y + max_y) / 2.0f - 0.5f;
        hd = 1.0f;
    }
    // A NaN width passes the comparisons above, because NaN < 1 is false, so it has to be caught
    // here before it reaches the view box.
    if (!std::isfinite(min_x) || !std::isfinite(min_y) || !std::isfinite(wd) || !std::isfinite(hd)) {
        return lib_utils::fail("selection bounds are not finite numbers");
    }
    // A pure shift without scaling, which is why sizes and offsets worked out on screen remain
    // valid in the document.
    const auto to_document = [&](Pos2 screen) { return Pos2{screen.x - min_x, screen.y - min_y}; };

    SvgElement root = SvgElement::element("svg");
    root.set("xmlns", "http://www.w3.org/2000/svg");
    root.set("viewBox", fmt::format("0 0 {} {}", svg_number(wd), svg_number(hd)));
    root.set("width", wd).set("height", hd);
    auto& children = root.children;

    FaceNamesByType face_names;
    std::set<lib_model::SignTypeKey> symbol_types;
    for (const auto& item : signs) {
        // Several signs can share a type, but its symbol id may appear only once in the document;
        // insert reports false for a repeat.
        if (item.type == nullptr || !symbol_types.insert(item.sign->id.stk).second) continue;
        SignTypeSymbol symbol = svg_symbol_for_sign_type(item.sign->id.stk, *item.type, base_size);
        children.push_back(std::move(symbol.symbol));
        // Face names are kept outside the symbol, since each placement writes them upright at its
        // own rotation.
        if (!symbol.labels.empty()) face_names.emplace(item.sign->id.stk, std::move(symbol.labels));
    }
    add_point_symbols(children, ctx, true, true, true);
    children.push_back(svg_symbol_for_pathsegment(ctx.color_pp, ctx.symbol_stroke_width));

    for (const auto& id : data.segments) {
        auto index = model.pathsegment_index_by_id(id);
        if (!index) continue;
        auto ends = model.pathsegment_endpoints(*index);
        if (!ends) continue;
        auto first = model.pathpoint(ends->first);
        auto second = model.pathpoint(ends->second);
        if (!first || !second) continue;
        add_segment_use(children, to_document(to_screen((*first)->pos2)), to_document(to_screen((*second)->pos2)));
    }

    // SVG paints in document order. Lines get their own loop ahead of the signs so that no line
    // crosses a sign drawn earlier.
    for (const auto& item : signs) {
        if (item.type == nullptr) continue;
        const PathPoint* decision = selection_point(model, item.sign->decision_point);
        if (decision == nullptr) continue;
        add_association_line(children, to_document(to_screen(decision->pos2)), to_document(item.screen),
                             svg_color(item.type->color), 0.75f);
    }
    for (const auto& item : signs) {
        if (item.type == nullptr) continue;
        const std::string color = svg_color(item.type->color);
        const Pos2 at = to_document(item.screen);
        // Stays empty for a type without face names. Otherwise it views the vector in face_names,
        // which is no longer changed at this stage.
        std::span<const LabelSpec> names;
        if (auto found = face_names.find(item.sign->id.stk); found != face_names.end()) names = found->second;
        add_sign_placement(children, sign_type_symbol_id(item.sign->id.stk), at, item.sign->rot, names, color, ctx);
        // The same inputs with a shifted sign position give the same badge as item.badge, only
        // moved, so it stays inside the bounds.
        const BadgeRect badge = sign_badge_rect(at, item.sign->label_rayon, svg_char_count(item.code),
                                                item.type->face_configuration, ctx);
        add_sign_label(children, badge, item.code, color, ctx.font_family, at, ctx.sign_label_font_size);
    }

    // Points come last and so lie on top of the segments, lines and signs that meet at them.
    for (const auto& item : points) {
        const Pos2 at = to_document(item.screen);
        add_point_use(children, *item.point, at, ctx);
        if (item.label) {
            add_point_label(children, at, item.geometry, *item.label, selection_point_color(item.point->kind, ctx),
                            ctx);
        }
    }
    return viewport::SelectionSvg{write_svg_document(root), wd, hd};
}

}  // namespace lib_gui::plan::exporter
