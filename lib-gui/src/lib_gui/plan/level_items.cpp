#include "lib_gui/plan/level_items.hpp"

#include <vector>

#include "lib_model/model/model.hpp"

namespace lib_gui::plan {

LevelItems scan_level_items(const lib_model::model::Model& model, const lib_model::LevelKey& level) {
    LevelItems items;
    const auto& graph = model.paths;
    // Which node slots hold a point of the level, so that segments and signs are
    // decided without reading their points again.
    std::vector<bool> on_level(graph.node_bound(), false);
    for (const auto& node : graph.nodes()) {
        if (node.weight.level_key != level) continue;
        items.points.push_back(node.index);
        on_level[node.index.slot()] = true;
    }
    for (const auto& edge : graph.edges()) {
        if (on_level[edge.first.slot()] && on_level[edge.second.slot()]) items.segments.push_back(edge.index);
    }
    for (const auto& [key, sign] : model.signs) {
        const auto found = model.pathpoint_id_map.find(sign.decision_point);
        if (found == model.pathpoint_id_map.end()) continue;
        const auto slot = found->second.slot();
        if (slot < on_level.size() && on_level[slot]) {
            items.signs.push_back(key);
            items.sign_values.push_back(&sign);
            items.sign_decision_points.push_back(found->second);
        }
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
