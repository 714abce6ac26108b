/*
 * Appends a level's layers to one list of SVG elements, whose order is the painting order: later
 * elements cover earlier ones. append_plan_layers lists the level's points, derives its signs from
 * them, and passes both lists to the layer functions, so these agree on what belongs to the level.
 * Symbols are appended once and then referred to by id from "use" elements, so a symbol and its
 * uses must depend on the same flags. Model positions pass through the input's mapping before they
 * reach the element builders. An error stops the work and leaves the elements appended so far in
 * the list, so the caller must drop the list.
 */
#include "lib_gui/plan/exporter/plan_layers.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <span>
#include <unordered_map>

#include <fmt/format.h>

#include "lib_gui/plan/exporter/point_label.hpp"
#include "lib_gui/plan/exporter/sign_label.hpp"
#include "lib_gui/plan/painter/point_shapes.hpp"
#include "lib_gui/views/destination_display.hpp"
#include "lib_gui/views/export_fonts.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::exporter {
namespace {

using lib_geometry::Pos2;
using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;
using lib_model::model::Model;
using lib_model::path::PathPointKind;

// How one kind of point appears. The colour is that of the label, as the symbol brings its own; it
// points into the SvgContext and must not outlive it.
struct PlanPointStyle {
    bool drawn = false;
    bool labelled = false;
    const std::string* color = nullptr;
};

PlanPointStyle plan_point_style(PathPointKind kind, const lib_settings::report_export::ReportExportSettings& flags,
                                const SvgContext& ctx) {
    switch (kind) {
        case PathPointKind::DecisionPoint:
            return {flags.include_decision_points, flags.include_decision_labels, &ctx.color_dp};
        case PathPointKind::TargetPoint:
            return {flags.include_target_points, flags.include_target_labels, &ctx.color_tp};
        case PathPointKind::PathPoint: break;
    }
    // Supportive points follow the flag of the segments and never carry a label.
    return {flags.include_paths, false, &ctx.color_pp};
}

// Lines need the kind's points as well as its associations switched on, so no line starts at a
// point that is not drawn. Supportive points have none.
bool has_plan_associations(PathPointKind kind, const lib_settings::report_export::ReportExportSettings& flags) {
    if (kind == PathPointKind::DecisionPoint) return flags.include_decision_points && flags.include_decision_associations;
    if (kind == PathPointKind::TargetPoint) return flags.include_target_points && flags.include_target_associations;
    return false;
}

// The signs of the level in the sign map's order (`Model::signs_iter_for_level`),
// looked up once for every layer.
using LevelSigns = std::vector<std::pair<lib_model::SignKey, const lib_model::sign::Sign*>>;
// The points of the level in ascending index (`Model::pathpoint_iter_for_level`), found
// in one pass over the points for every layer.
using LevelPoints = std::vector<std::pair<NodeIndex, const lib_model::path::PathPoint*>>;

// The level's signs in the sign map's order (as `Model::signs_iter_for_level` lists
// them): the signs standing at the level's points, found through the map's kept keys
// of each point rather than a walk over every sign of the project.
LevelSigns level_signs_at_points(const Model& model, const LevelPoints& level_points) {
    LevelSigns signs;
    for (const auto& [index, point] : level_points) {
        // A key that no longer leads to a sign is passed over, so later code can use the sign
        // pointers without a null check.
        for (const lib_model::SignKey& key : model.signs.keys_at_point(point->id)) {
            if (const lib_model::sign::Sign* sign = model.signs.get(key)) signs.emplace_back(key, sign);
        }
    }
    // The signs were gathered point by point; sorting by key restores the map's order, on which
    // the painting order of signs and lines rests.
    std::ranges::sort(signs, [](const auto& a, const auto& b) { return a.first < b.first; });
    return signs;
}

lib_utils::Status append_plan_segments(std::vector<SvgElement>& children, const PlanLayerInput& input,
                                       const LevelPoints& level_points) {
    const Model& model = input.model;
    // The segments with both ends on the level, in ascending index, found through the
    // level's points (each taken once, from its end of lower index): most segments lie
    // on other levels, and need not be looked at.
    std::vector<std::uint8_t> on_level(model.paths.node_bound(), 0);
    // A flag per node slot makes the test for the far end a plain array look-up. The table is
    // sized by node_bound, which must lie above the slot of every listed point.
    for (const auto& [index, point] : level_points) on_level[index.slot()] = 1;
    const auto lies_on_level = [&](NodeIndex index) { return index.slot() < on_level.size() && on_level[index.slot()]; };
    std::vector<EdgeIndex> edges;
    for (const auto& [index, point] : level_points) {
        for (const auto& incidence : model.paths.incident(index)) {
            // A segment between slots 3 and 7 is taken at 3 and skipped at 7. Equality lets a
            // segment from a point to itself through, and add_segment_use then drops it for having
            // no length.
            if (incidence.other.slot() >= index.slot() && lies_on_level(incidence.other)) edges.push_back(incidence.edge);
        }
    }
    // The edges were found in point order; sorting gives the same document order however the
    // incidences are listed.
    std::ranges::sort(edges);
    for (const EdgeIndex edge : edges) {
        // A segment whose ends cannot be resolved ends the export rather than leaving a gap in the
        // plan.
        auto ends = model.pathsegment_endpoints(edge);
        if (!ends) return std::unexpected(ends.error());
        auto first = model.pathpoint(ends->first);
        if (!first) return std::unexpected(first.error());
        auto second = model.pathpoint(ends->second);
        if (!second) return std::unexpected(second.error());
        add_segment_use(children, input.mapping.map((*first)->pos2), input.mapping.map((*second)->pos2));
    }
    return {};
}

// Draws the lines point by point, and within a point in sign key order. It does not look at
// include_signs, so lines can be drawn to signs that are themselves left out.
void append_plan_associations(std::vector<SvgElement>& children, const PlanLayerInput& input,
                              const LevelPoints& level_points, const LevelSigns& level_signs) {
    const Model& model = input.model;
    // The signs of each decision point in the sign map's order (the order of
    // `Model::sign_keys_for_pathpoint`): the signs of the level's points are the
    // level's signs.
    std::unordered_map<lib_model::PathPointId, std::vector<const lib_model::sign::Sign*>> signs_at_point;
    // level_signs is already sorted by key and push_back keeps that order within each point's
    // list, so no further sort is needed.
    for (const auto& [key, sign] : level_signs) signs_at_point[sign->decision_point].push_back(sign);
    for (const auto& [index, point] : level_points) {
        if (!has_plan_associations(point->kind, input.flags)) continue;
        const auto found = signs_at_point.find(point->id);
        if (found == signs_at_point.end()) continue;
        const Pos2 from = input.mapping.map(point->pos2);
        for (const lib_model::sign::Sign* sign : found->second) {
            const auto* type = model.sign_types.get(sign->id.stk);
            // The type supplies the line's colour; without it the sign gets no line, just as
            // append_plan_signs draws no sign for it.
            if (type == nullptr) continue;
            add_association_line(children, from, input.mapping.map(sign->pos2), svg_color(type->color),
                                 input.ctx.symbol_stroke_width);
        }
    }
}

// Places each sign and its badge together, so where signs overlap, a later sign covers both the
// face and the badge of an earlier one. Sign symbols must come from add_sign_symbols for the same
// signs, since the placement refers to them by id.
lib_utils::Status append_plan_signs(std::vector<SvgElement>& children, const PlanLayerInput& input,
                                    const LevelSigns& level_signs, const FaceNamesByType& face_names) {
    const Model& model = input.model;
    const SvgContext& ctx = input.ctx;
    for (const auto& [key, sign] : level_signs) {
        const auto* type = model.sign_types.get(sign->id.stk);
        if (type == nullptr) continue;
        const std::string color = svg_color(type->color);
        const Pos2 position = input.mapping.map(sign->pos2);
        // Stays empty when the type has no face names, because add_sign_symbols makes no entry for
        // such a type. Otherwise it views the list inside face_names without copying it.
        std::span<const LabelSpec> names;
        if (auto found = face_names.find(sign->id.stk); found != face_names.end()) names = found->second;
        // Names are checked before the placement is appended; one text that the report fonts
        // cannot show ends the whole export.
        for (const LabelSpec& name : names) {
            if (auto checked = views::validate_text(name.text); !checked) return checked;
        }
        add_sign_placement(children, sign_type_symbol_id(sign->id.stk), position, sign->rot, names, color, ctx);

        std::string code;
        // A sign without a display code still gets a badge, with the translated "unknown" text.
        // Only a failure to find that text is an error.
        if (auto display = model.sign_display_code(key)) {
            code = std::move(*display);
        } else {
            auto unknown = input.texts.text("report-unknown-sign");
            if (!unknown) return std::unexpected(unknown.error().to_error());
            code = std::move(*unknown);
        }
        if (auto checked = views::validate_text(code); !checked) return checked;
        // The badge's size depends on the character count, so the code must be final here,
        // including the fallback text.
        const BadgeRect rect =
            sign_badge_rect(position, sign->label_rayon, svg_char_count(code), type->face_configuration, ctx);
        add_sign_label(children, rect, code, color, ctx.font_family, position, ctx.sign_label_font_size);
    }
    return {};
}

lib_utils::Status append_plan_points(std::vector<SvgElement>& children, const PlanLayerInput& input,
                                     const LevelPoints& level_points) {
    const Model& model = input.model;
    const SvgContext& ctx = input.ctx;
    for (const auto& [index, point] : level_points) {
        const PlanPointStyle style = plan_point_style(point->kind, input.flags, ctx);
        // A hidden point loses its label too, even when labels of its kind are switched on.
        if (!style.drawn) continue;
        const Pos2 p = input.mapping.map(point->pos2);
        add_point_use(children, *point, p, ctx);
        if (!style.labelled) continue;
        std::string text;
        if (point->kind == PathPointKind::TargetPoint) {
            auto label = views::target_point_report_label(model, point->id, input.texts);
            if (!label) return std::unexpected(label.error());
            text = std::move(*label);
        } else {
            text = painter::pathpoint_number_label(point->idx);
        }
        if (auto checked = views::validate_text(text); !checked) return checked;
        add_point_label(children, p, point_label_geometry(point->label_rayon, svg_char_count(text), ctx), text,
                        *style.color, ctx);
    }
    return {};
}

}  // namespace

// SVG applies the transform from right to left: stretch along x, turn, then move. From (10, 20) to
// (13, 24), dx is 3, dy is 4 and the length is 5, giving about "translate(10,20) rotate(53.13)
// scale(5,1)". This carries (1, 0) to (5, 0), then (3, 4), then (13, 24), the end point.
void add_segment_use(std::vector<SvgElement>& children, Pos2 start, Pos2 end) {
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float len = std::hypot(dx, dy);
    // Written as a negated "greater than" so that a length that is not a number is dropped as
    // well; "len <= limit" would let it through.
    if (!(len > 1.1920929e-7f)) return;
    SvgElement use = SvgElement::element("use");
    use.set("href", "#path_segment");
    std::string transform = "translate(";
    append_svg_number(transform, start.x);
    transform += ',';
    append_svg_number(transform, start.y);
    transform += ") rotate(";
    // atan2 gives radians and SVG's rotate takes degrees, hence the factor 180/π. The ends are
    // already in document coordinates, with y pointing down, so the sign of the angle needs no
    // change.
    append_svg_number(transform, std::atan2(dy, dx) * 57.29578f);
    transform += ") scale(";
    append_svg_number(transform, len);
    transform += ',';
    // The scale across the segment stays 1, so a long segment is no thicker than a short one.
    append_svg_number(transform, 1.0f);
    transform += ')';
    use.set("transform", std::move(transform));
    children.push_back(std::move(use));
}

// Unlike a segment, a line whose ends coincide is still appended.
void add_association_line(std::vector<SvgElement>& children, Pos2 point, Pos2 sign, std::string color,
                          float stroke_width) {
    SvgElement line = SvgElement::element("path");
    line.set("d", SvgPathData().move_to(point.x, point.y).line_to(sign.x, sign.y).text());
    line.set("fill", "none").set("stroke", std::move(color)).set("stroke-width", stroke_width);
    children.push_back(std::move(line));
}

void add_point_use(std::vector<SvgElement>& children, const lib_model::path::PathPoint& point, Pos2 at,
                   const SvgContext& ctx) {
    SvgElement use = SvgElement::element("use");
    use.set("href", fmt::format("#{}", pathpoint_symbol_id(point.kind))).set("x", at.x).set("y", at.y);
    children.push_back(std::move(use));
    // The dot follows the "use" so that it lies on top of the symbol. It takes the supportive
    // points' colour and a third of the point size as its radius: size 12 gives radius 4.
    if (point.kind == PathPointKind::DecisionPoint && !point.only_keep_best_route_per_target) {
        SvgElement dot = SvgElement::element("circle");
        dot.set("cx", at.x).set("cy", at.y).set("r", ctx.point_size / 3.0f);
        dot.set("fill", ctx.color_pp).set("stroke", "none");
        children.push_back(std::move(dot));
    }
}

// The three switches must match the "drawn" flags of plan_point_style; otherwise a point's "use"
// would refer to a symbol that is not in the document.
void add_point_symbols(std::vector<SvgElement>& children, const SvgContext& ctx, bool supportive, bool target,
                       bool decision) {
    if (supportive) {
        children.push_back(
            svg_symbol_for_pathpoint(PathPointKind::PathPoint, ctx.color_pp, ctx.point_size, ctx.symbol_stroke_width));
    }
    if (target) {
        children.push_back(svg_symbol_for_pathpoint(PathPointKind::TargetPoint, ctx.color_tp, ctx.point_size,
                                                    ctx.symbol_stroke_width));
    }
    if (decision) {
        children.push_back(svg_symbol_for_pathpoint(PathPointKind::DecisionPoint, ctx.color_dp, ctx.point_size,
                                                    ctx.symbol_stroke_width));
    }
}

FaceNamesByType add_sign_symbols(std::vector<SvgElement>& children, float base_size, const Model& model,
                                 const lib_model::LevelKey& level) {
    return add_sign_symbols(children, base_size, model, model.signs_iter_for_level(level));
}

FaceNamesByType add_sign_symbols(std::vector<SvgElement>& children, float base_size, const Model& model,
                                 std::span<const std::pair<lib_model::SignKey, const lib_model::sign::Sign*>> signs) {
    // The set reduces the signs to their distinct types, so twenty signs of one type share one
    // symbol.
    std::set<lib_model::SignTypeKey> used;
    for (const auto& [key, sign] : signs) used.insert(sign->id.stk);
    FaceNamesByType names;
    // Walking the type map gives its order and leaves out types the model no longer has;
    // append_plan_signs skips the signs of those.
    for (const auto& [key, type] : model.sign_types) {
        if (!used.contains(key)) continue;
        SignTypeSymbol symbol = svg_symbol_for_sign_type(key, type, base_size);
        children.push_back(std::move(symbol.symbol));
        if (!symbol.labels.empty()) names.emplace(key, std::move(symbol.labels));
    }
    return names;
}

lib_utils::Status append_plan_layers(std::vector<SvgElement>& children, const PlanLayerInput& input) {
    const auto& flags = input.flags;
    const SvgContext& ctx = input.ctx;
    // Both lists hold pointers into the model, so the caller's model read lock must last until the
    // layers are done.
    const LevelPoints level_points = input.model.pathpoint_iter_for_level(input.level);
    const LevelSigns level_signs = level_signs_at_points(input.model, level_points);
    std::size_t faces = 0;
    for (const auto& [key, sign] : level_signs) faces += sign->faces.size();
    // This only reserves room and sets no limit: 6 faces reserve 47 further places, and the list
    // still grows if more are needed.
    children.reserve(children.size() + 5 * faces + 17);

    FaceNamesByType face_names;
    // With signs switched off, neither symbols nor names are made, and the placements below are
    // skipped under the same flag.
    if (flags.include_signs) face_names = add_sign_symbols(children, ctx.base_size, input.model, level_signs);
    add_point_symbols(children, ctx, flags.include_paths, flags.include_target_points, flags.include_decision_points);
    if (flags.include_paths) {
        children.push_back(svg_symbol_for_pathsegment(ctx.color_pp, ctx.symbol_stroke_width));
        if (auto status = append_plan_segments(children, input, level_points); !status) return status;
    }
    // Either flag is enough to enter; has_plan_associations then decides for each point by its
    // kind.
    if (flags.include_target_associations || flags.include_decision_associations) {
        append_plan_associations(children, input, level_points, level_signs);
    }
    if (flags.include_signs) {
        if (auto status = append_plan_signs(children, input, level_signs, face_names); !status) return status;
    }
    // Called without a condition because each kind of point has its own flag, tested inside.
    // Points come last so that lines and signs do not cover them.
    return append_plan_points(children, input, level_points);
}

}  // namespace lib_gui::plan::exporter
