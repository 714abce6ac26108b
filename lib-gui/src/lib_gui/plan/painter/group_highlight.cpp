/*
 * Turns the hovered destination groups into discs and thick joining lines, appended to the
 * caller's shape list. It first collects the hovered group ids, then inverts their membership into
 * a map from destination to groups, and then walks the path graph once to gather the matching
 * target points by group. Positions stay in model coordinates until shapes are emitted, so
 * `order_points_greedy` chains them by model distance and not by distance on screen. Nothing is
 * kept between calls.
 */
#include "lib_gui/plan/painter/group_highlight.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "lib_gui/plan/painter/plan_colors.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::painter {

using lib_geometry::Pos2;

// Takes quadratic time, since each step scans all the remaining points. For (0,0), (1,5), (2,0)
// the chain starts at (0,0), where the squared distances are 26 and 4, so it visits (2,0) before
// (1,5).
std::vector<Pos2> order_points_greedy(std::vector<Pos2> points) {
    // Points whose x values are not comparable (not a number) keep their order.
    std::stable_sort(points.begin(), points.end(), [](const Pos2& a, const Pos2& b) { return a.x < b.x; });
    std::vector<Pos2> chain;
    if (points.empty()) return chain;
    chain.reserve(points.size());
    chain.push_back(points.front());
    std::vector<Pos2> remaining(points.begin() + 1, points.end());
    while (!remaining.empty()) {
        const Pos2 last = chain.back();
        std::size_t best = 0;
        float best_distance = 0.0f;
        for (std::size_t i = 0; i < remaining.size(); ++i) {
            const float dx = remaining[i].x - last.x;
            const float dy = remaining[i].y - last.y;
            const float d = dx * dx + dy * dy;
            // Index 0 seeds the search, so `best` is valid even when a distance is not a number;
            // the strict comparison keeps the earlier point on a tie.
            if (i == 0 || d < best_distance) {
                best = i;
                best_distance = d;
            }
        }
        chain.push_back(remaining[best]);
        remaining[best] = remaining.back();
        remaining.pop_back();
    }
    return chain;
}

void destination_group_shapes(const lib_model::model::Model& model, const lib_settings::settings::Settings& settings,
                              const plan::PathnetGeometryContext& view, float base_shape_size,
                              std::vector<Shape>& out) {
    if (!view.any_sign_message_hover_destination_group()) return;
    const auto& dictionary = model.destination_dictionary;
    std::vector<lib_model::DestinationGroupId> hovered;
    for (const auto& [id, group] : dictionary.iter_groups()) {
        if (view.sign_message_hover_destination_group_contains(id)) hovered.push_back(id);
    }
    if (hovered.empty()) return;
    const GuiColor color = destination_group_fill(settings.style);
    // The floor applies before scaling: a style radius of 0.02 with factor 2 and base size 10
    // gives 0.05 · 2 · 10 = 1.
    const float r = std::max(settings.style.destination_group_radius_top, 0.05f) * settings.project.point_size_factor *
                    base_shape_size;

    // A destination can belong to several hovered groups; its points then join each group's chain
    // and get one disc per group.
    std::unordered_map<lib_model::DestinationId, std::vector<lib_model::DestinationGroupId>> members;
    for (const auto& group : hovered) {
        for (const auto& destination : dictionary.destination_ids_for_group(group)) members[destination].push_back(group);
    }
    if (members.empty()) return;

    std::map<lib_model::DestinationGroupId, std::vector<Pos2>> points;
    const auto level = view.level_key();
    const auto& graph = model.paths;
    for (const auto entry : graph.nodes()) {
        const auto node = entry.index;
        const auto* point = &entry.weight;
        if (point->level_key != level) continue;
        if (point->kind != lib_model::path::PathPointKind::TargetPoint || !point->destination_id) continue;
        const auto found = members.find(*point->destination_id);
        if (found == members.end()) continue;
        const Pos2 at = view.effective_pathpoint_pos(node, point->pos2);
        for (const auto& group : found->second) {
            auto& list = points[group];
            if (list.empty()) list.reserve(4);
            list.push_back(at);
        }
    }
    for (const auto& [group, list] : points) {
        if (list.size() == 1) {
            out.emplace_back(std::in_place_type<CircleShape>, view.model_to_screen_pos(list.front()), r, color,
                             Stroke{});
            continue;
        }
        const std::vector<Pos2> chain = list.size() == 2 ? list : order_points_greedy(list);
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            out.emplace_back(std::in_place_type<LineSegmentShape>, view.model_to_screen_pos(chain[i]),
                             view.model_to_screen_pos(chain[i + 1]), Stroke{2.0f * r, color});
        }
        // Discs of radius r round off the ends and corners of the lines, which are 2 r wide.
        for (const Pos2& p : chain) {
            out.emplace_back(std::in_place_type<CircleShape>, view.model_to_screen_pos(p), r, color, Stroke{});
        }
    }
}

}  // namespace lib_gui::plan::painter
