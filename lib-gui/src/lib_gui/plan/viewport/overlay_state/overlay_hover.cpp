// The hover state the viewport keeps for the inspection overlays: the message hovered
// in another view, what it names on this level, and the highlight of a hovered row's
// route (the overlays themselves: viewport_render_context.cpp).
#include <algorithm>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/plan/viewport/overlay_state/hover_targets.hpp"
#include "lib_gui/plan/viewport/overlay_state/route_highlight.hpp"
#include "lib_gui/plan/viewport/viewport_render_context.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::sign_msg::SignMsgType;

// Gives the destination a message names, whichever kind it is. A manual message has it in its
// source, and SignMsgIdAuto names none. There is one lambda for each alternative and no catch-all,
// so a new alternative does not compile until it is handled here.
std::optional<DestinationNodeRef> hover_display_ref(const SignMsgType& message) {
    return std::visit(lib_utils::overloaded{
                          [](const lib_model::sign_msg::SignMsgDirAuto& m) { return m.destination_display_ref; },
                          [](const lib_model::sign_msg::SignMsgNavAuto& m) { return m.destination_display_ref; },
                          [](const lib_model::sign_msg::SignMsgIdAuto&) { return std::optional<DestinationNodeRef>(); },
                          [](const lib_model::sign_msg::SignMsgManual& m) { return m.source; },
                      },
                      message.kind);
}

// The screen points of a route of `level`'s points through `view`; none for fewer than
// two ids, an id that is gone or a point on another level.
std::optional<std::vector<Pos2>> route_screen_points(const ModelHandle& model_handle, const LevelKey& level,
                                                     const ViewTransform& view, std::span<const PathPointId> path) {
    // Checked before the read lock is taken, since a single point makes no line.
    if (path.size() < 2) return std::nullopt;
    std::vector<Pos2> points;
    points.reserve(path.size());
    const auto model = model_handle.read();
    for (const PathPointId& id : path) {
        auto index = model->pathpoint_index_by_id(id);
        // One missing id gives up the whole route. Skipping it would join its two neighbours by a
        // straight line that the route does not have.
        if (!index) return std::nullopt;
        const auto* point = model->paths.node_weight(*index);
        if (point == nullptr || point->level_key != level) return std::nullopt;
        points.push_back(view.model_to_screen(point->pos2));
    }
    return points;
}

}  // namespace

// A group gives its own id and the ids of its destinations, a single destination gives just itself
// and no group. A reference that is neither leaves both sets empty.
std::pair<std::set<lib_model::DestinationId>, std::set<lib_model::DestinationGroupId>>
destination_ids_and_groups_for_display_ref(const Model& model, const DestinationNodeRef& reference) {
    std::set<lib_model::DestinationId> destinations;
    std::set<lib_model::DestinationGroupId> groups;
    if (const auto* group = reference.get_if<DestinationNodeRef::Group>()) {
        for (const auto& id : model.destination_dictionary.destination_ids_for_group(group->id)) destinations.insert(id);
        groups.insert(group->id);
    } else if (const auto* destination = reference.get_if<DestinationNodeRef::Destination>()) {
        destinations.insert(destination->id);
    }
    return {std::move(destinations), std::move(groups)};
}

// Finds what to highlight on one level for a message hovered elsewhere, by going once through the
// points of the whole model. The groups are those of the reference whatever the level holds, so
// they can come back with an empty point set.
std::pair<std::set<PathPointId>, std::set<lib_model::DestinationGroupId>> sign_message_hover_targets_for_level(
    const Model& model, const LevelKey& level, const SignMsgType& message) {
    const auto reference = hover_display_ref(message);
    if (!reference) return {};
    auto [destinations, groups] = destination_ids_and_groups_for_display_ref(model, *reference);
    std::set<PathPointId> targets;
    // A group without destinations still reports its id, but no point could match, so the scan is
    // skipped.
    if (destinations.empty()) return {std::move(targets), std::move(groups)};
    for (const auto& [index, point] : model.paths.nodes()) {
        if (point.level_key != level || point.kind != lib_model::path::PathPointKind::TargetPoint) continue;
        // A target point without a destination never matches. Several points with the same
        // destination all go in, so one message can light up more than one point.
        if (point.destination_id && destinations.contains(*point.destination_id)) targets.insert(point.id);
    }
    return {std::move(targets), std::move(groups)};
}

// Draws the row's own route first and the alternatives after it, so the dashed lines lie on top.
// The two parts are independent: a route that cannot be drawn, say because a point is gone, does
// not keep the alternatives from being tried.
void ViewportRenderContext::paint_sign_overlay_row_highlight(Painter& painter,
                                                             const views::inspection::SignOverlayRow& row,
                                                             float base_shape_size) {
    const auto overlay_path_screen_points = [&](std::span<const PathPointId> path) {
        return route_screen_points(vp_.model_, vp_.level_, vp_.view_, path);
    };
    if (row.path) {
        if (auto points = overlay_path_screen_points(*row.path)) {
            const RouteHighlightStrokes strokes =
                route_highlight_strokes(row.selected, base_shape_size, vp_.dark_theme_);
            // The halo goes first because it is the wider stroke and would cover the core. At a
            // base size of 10 a selected row has a halo of 8.8 and a core of 4.4, which leaves 2.2
            // of halo on each side.
            paint_polyline(painter, *points, strokes.halo);
            paint_polyline(painter, *points, strokes.core);
            paint_route_destination_markers(painter, *points, strokes.halo, strokes.core, base_shape_size);
        }
    }
    if (!row.route_choice || !row.path) return;
    const auto& accepted = row.route_choice->accepted.path;
    // The filtered and rejected routes are alternatives to the accepted one, so they are shown
    // just when the row's path is that route, id for id. A row whose path differs in one point
    // gets no dashed lines.
    if (!std::ranges::equal(accepted, *row.path)) return;
    const RouteAlternativeStyle style = route_alternative_style(base_shape_size, vp_.dark_theme_);
    const auto dash = [&](const auto& path) {
        // Copied into a vector because route_screen_points takes a span, which needs contiguous
        // ids.
        const std::vector<PathPointId> ids(path.begin(), path.end());
        // Each alternative is resolved by itself: one with a missing point or a point on another
        // level is left out, and the others are still drawn.
        if (auto points = overlay_path_screen_points(ids)) painter.dashed_line(*points, style.stroke, style.dash, style.gap);
    };
    for (const auto& filtered : row.route_choice->filtered) dash(filtered.candidate.path);
    for (const auto& rejected : row.route_choice->rejected) dash(rejected.candidate.path);
}

}  // namespace lib_gui::plan::viewport
