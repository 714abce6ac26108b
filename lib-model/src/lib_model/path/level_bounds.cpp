/*
 * Folds path points into one rectangle per level, each starting as a zero rectangle at the origin.
 * The kept answer and the plain walk share `widen_rect`, so they can be compared exactly. A new
 * graph revision rebuilds every level at once.
 */
#include "lib_model/path/level_bounds.hpp"

#include <cassert>
#include <cmath>

#include "lib_model/kept_index_checks.hpp"

namespace lib_model::path {

using lib_geometry::Pos2;
using lib_geometry::Rect;

void widen_rect(Rect& rect, Pos2 p) {
    rect.min.x = std::fmin(rect.min.x, p.x);
    rect.min.y = std::fmin(rect.min.y, p.y);
    rect.max.x = std::fmax(rect.max.x, p.x);
    rect.max.y = std::fmax(rect.max.y, p.y);
}

Rect scanned_points_rect(const PathGraph& graph, const LevelKey& level) {
    // A level with the single point (3, -2) gives min (0, -2) and max (3, 0).
    Rect rect{Pos2{0.0f, 0.0f}, Pos2{0.0f, 0.0f}};
    for (const auto& node : graph.nodes()) {
        if (node.weight.level_key == level) widen_rect(rect, node.weight.pos2);
    }
    return rect;
}

Rect KeptLevelBounds::points_rect(const PathGraph& graph, const LevelKey& level) const {
    Rect rect{Pos2{0.0f, 0.0f}, Pos2{0.0f, 0.0f}};
    {
        const std::lock_guard lock(mutex_);
        if (!made_ || revision_ != graph.revision().value()) {
            // The smallest and largest of each coordinate, in any order: the same
            // rectangle as the walk for one level.
            rects_.clear();
            for (const auto& node : graph.nodes()) {
                const auto [at, fresh] = rects_.try_emplace(node.weight.level_key, rect);
                widen_rect(at->second, node.weight.pos2);
            }
            revision_ = graph.revision().value();
            made_ = true;
        }
        // Copied out under the lock, as another caller may rebuild the map; a level without points
        // keeps the origin rectangle.
        if (const auto found = rects_.find(level); found != rects_.end()) rect = found->second;
    }
    assert(!kept_index_checks() || rect == scanned_points_rect(graph, level));
    return rect;
}

}  // namespace lib_model::path
