/*
 * Collects the points, segments and signs of one level by scanning the whole model, and keeps the
 * latest result until the revision or the level changes.
 */
#include "lib_gui/pathnet/level_items.hpp"

#include "lib_model/model/model.hpp"

namespace lib_gui::pathnet {

LevelItems scan_level_items(const lib_model::model::Model& model, const lib_model::LevelKey& level) {
    LevelItems items;
    const auto& graph = model.paths;
    for (const auto& node : graph.nodes()) {
        if (node.weight.level_key == level) items.points.push_back(node.index);
    }
    for (const auto& edge : graph.edges()) {
        const auto* first = graph.node_weight(edge.first);
        const auto* second = graph.node_weight(edge.second);
        // Both ends must lie on the level, so a segment that joins two levels is listed for
        // neither.
        if (first && second && first->level_key == level && second->level_key == level) {
            items.segments.push_back(edge.index);
        }
    }
    for (const auto& [key, sign] : model.signs) {
        auto point = model.pathpoint_by_id(sign.dp_idx);
        // A sign counts by the level of its path point; if that point is not found, the sign is
        // left out.
        if (point && (*point)->level_key == level) items.signs.push_back(key);
    }
    return items;
}

const LevelItems& LevelItemIndex::refresh(const lib_model::model::Model& model, const lib_model::LevelKey& level,
                                          std::uint64_t revision) {
    // The caller must pass a new revision after a model change, or the old items are returned.
    if (revision_ != revision || level_ != level) {
        items_ = scan_level_items(model, level);
        revision_ = revision;
        level_ = level;
    }
    return items_;
}

}  // namespace lib_gui::pathnet
