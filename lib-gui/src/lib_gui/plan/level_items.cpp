#include "lib_gui/plan/level_items.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "lib_model/model/model.hpp"

namespace lib_gui::plan {

LevelItems scan_level_items(const lib_model::model::Model& model, const lib_model::LevelKey& level) {
    LevelItems items;
    const auto& graph = model.paths;
    // Which node slots hold a point of the level, so that segments and signs are
    // decided without reading their points again.
    std::vector<bool> on_level(graph.node_bound(), false);
    // The signs standing at the level's points (the map keeps them by point), put in
    // the map's order below.
    std::vector<std::pair<lib_model::SignKey, lib_model::graph::NodeIndex>> signs;
    for (const auto& node : graph.nodes()) {
        if (node.weight.level_key != level) continue;
        items.points.push_back(node.index);
        on_level[node.index.slot()] = true;
        for (const auto& key : model.signs.keys_at_point(node.weight.id)) signs.emplace_back(key, node.index);
    }
    for (const auto& edge : graph.edges()) {
        if (on_level[edge.first.slot()] && on_level[edge.second.slot()]) {
            items.segments.push_back(edge.index);
            items.segment_ends.emplace_back(edge.first, edge.second);
        }
    }
    std::ranges::sort(signs, {}, &std::pair<lib_model::SignKey, lib_model::graph::NodeIndex>::first);
    for (const auto& [key, point] : signs) {
        // The point the model's id map names for the sign's decision point (the one the
        // sign was found at, unless the map disagrees).
        const auto* sign = model.signs.get(key);
        const auto found = model.pathpoint_id_map.find(sign->decision_point);
        if (found == model.pathpoint_id_map.end()) continue;
        const auto slot = found->second.slot();
        if (slot >= on_level.size() || !on_level[slot]) continue;
        items.signs.push_back(key);
        items.sign_values.push_back(sign);
        items.sign_decision_points.push_back(found->second);
    }
    return items;
}

const LevelItems& LevelItemIndex::refresh(const lib_model::model::Model& model, const lib_model::LevelKey& level,
                                          std::uint64_t revision) {
    if (revision_ != revision || level_ != level) {
        items_ = scan_level_items(model, level);
        revision_ = revision;
        level_ = level;
    }
    return items_;
}

}  // namespace lib_gui::plan
