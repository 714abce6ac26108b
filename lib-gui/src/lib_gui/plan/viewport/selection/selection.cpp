/*
 * Keeps the selected items in one ordered map from item to selection time, and logs each item that
 * enters or leaves it. Because the map sorts by kind first, the items of one kind form a
 * contiguous run, which the per-kind getters and the sign clearing rely on. Resolving starts from
 * those getters and looks each id up in the model, dropping what is gone or lies on another level.
 */
#include "lib_gui/plan/viewport/selection/selection.hpp"

#include <algorithm>

#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using Kind = EntityId::Kind;

// The ids of one kind, in the map's order (ascending id).
template <class Id>
std::vector<Id> ids_of(const std::map<EntityId, double>& items, Kind kind) {
    std::vector<Id> out;
    // The search key assumes that a default id sorts no later than a stored one, so the run starts
    // at the first item of the kind.
    const auto first = items.lower_bound(EntityId{kind, lib_utils::Uuid{}});
    for (auto it = first; it != items.end() && it->first.kind == kind; ++it) out.push_back(Id(it->first.id));
    return out;
}

}  // namespace

void Selection::set(const EntityId& item, bool selected, double now) {
    // `emplace` leaves an existing entry alone: selecting at 2.0 and again at 5.0 keeps 2.0 and
    // logs nothing. Deselecting an item that is not selected logs nothing either.
    const bool changed = selected ? items_.emplace(item, now).second : items_.erase(item) > 0;
    if (changed) changes_.add(item);
}

void Selection::clear() {
    // Logged before the map is emptied, since the items are read from it.
    for (const auto& [item, since] : items_) changes_.add(item);
    items_.clear();
}

std::optional<double> Selection::selected_since(const EntityId& item) const {
    const auto it = items_.find(item);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

void Selection::clear_signs() {
    // Everything from the first sign to the map's end goes, which is right only while Sign is the
    // last kind in the order.
    const auto first = items_.lower_bound(EntityId{Kind::Sign, lib_utils::Uuid{}});
    for (auto it = first; it != items_.end(); ++it) changes_.add(it->first);
    items_.erase(first, items_.end());
}

std::vector<lib_model::PathPointId> Selection::pathpoints() const {
    return ids_of<lib_model::PathPointId>(items_, Kind::PathPoint);
}

std::vector<lib_model::PathSegmentId> Selection::pathsegments() const {
    return ids_of<lib_model::PathSegmentId>(items_, Kind::PathSegment);
}

std::vector<lib_model::SignKey> Selection::signs() const { return ids_of<lib_model::SignKey>(items_, Kind::Sign); }

ResolvedSelection resolve_selection(const Selection& selection, const lib_model::model::Model& model,
                                    const lib_model::LevelKey& level) {
    ResolvedSelection out;
    const auto& graph = model.paths;
    const auto on_level = [&](const lib_model::path::PathPoint* p) { return p != nullptr && p->level_key == level; };
    for (const auto& id : selection.pathpoints()) {
        const auto index = model.pathpoint_index_by_id(id);
        if (!index) continue;
        const auto* point = graph.node_weight(*index);
        if (on_level(point)) out.points.push_back({*index, point});
    }
    for (const auto& id : selection.pathsegments()) {
        const auto index = model.pathsegment_index_by_id(id);
        if (!index) continue;
        const auto* segment = graph.edge_weight(*index);
        const auto ends = graph.edge_endpoints(*index);
        if (segment == nullptr || !ends) continue;
        const auto* first = graph.node_weight(ends->first);
        const auto* second = graph.node_weight(ends->second);
        if (on_level(first) && on_level(second)) out.segments.push_back({*index, segment, first, second});
    }
    for (const auto& key : selection.signs()) {
        const auto* sign = model.signs.get(key);
        if (sign == nullptr) continue;
        auto point = model.pathpoint_by_id(sign->decision_point);
        if (!point || (*point)->level_key != level) continue;
        out.signs.push_back({key, sign});
    }
    // The loops above ran in id order, which need not match the graph's index order; signs keep
    // their key order.
    std::ranges::sort(out.points, {}, &ResolvedSelection::Point::index);
    std::ranges::sort(out.segments, {}, &ResolvedSelection::Segment::index);
    return out;
}

}  // namespace lib_gui::plan::viewport
