#include "lib_model/routing/level_graph.hpp"

#include <algorithm>
#include <cmath>

namespace lib_model::routing {

LevelGraph LevelGraph::build(const path::PathGraph& paths, const LevelKey& level,
                             std::vector<std::uint32_t>& local_of_slot) {
    LevelGraph g;
    if (local_of_slot.size() < paths.node_bound()) local_of_slot.resize(paths.node_bound(), kNoLocalPoint);
    // Nodes come in ascending index.
    for (const auto& [index, point] : paths.nodes()) {
        if (point.level_key != level) continue;
        local_of_slot[index.slot()] = static_cast<std::uint32_t>(g.nodes.size());
        g.nodes.push_back(index);
        g.ids.push_back(point.id);
        g.is_target.push_back(point.kind == path::PathPointKind::TargetPoint ? 1 : 0);
    }
    g.step_begin.reserve(g.nodes.size() + 1);
    for (const graph::NodeIndex index : g.nodes) {
        g.step_begin.push_back(static_cast<std::uint32_t>(g.step_to.size()));
        for (const auto& step : paths.incident(index)) {
            if (step.other == index) continue;
            const auto* other = paths.node_weight(step.other);
            if (other == nullptr || other->level_key != level) continue;
            g.step_to.push_back(local_of_slot[step.other.slot()]);
            g.step_length.push_back(paths.edge_weight(step.edge)->length);
        }
    }
    g.step_begin.push_back(static_cast<std::uint32_t>(g.step_to.size()));
    return g;
}

void LevelSearch::run(const LevelGraph& graph, std::uint32_t start, std::uint32_t excluded) {
    constexpr std::uint8_t kUnseen = 0;
    constexpr std::uint8_t kQueued = 1;
    constexpr std::uint8_t kSettled = 2;
    const std::size_t n = graph.size();
    state_.assign(n, kUnseen);
    cost_.resize(n);
    predecessor_.resize(n);
    settled_.clear();
    queue_.clear();
    // A max-heap whose "less" is "settled later": larger cost, then larger number.
    const auto later = [](const Entry& a, const Entry& b) {
        if (a.cost != b.cost) return b.cost < a.cost;
        return b.point < a.point;
    };
    state_[start] = kQueued;
    cost_[start] = 0.0f;
    predecessor_[start] = kNoLocalPoint;
    queue_.push_back({0.0f, start});
    while (!queue_.empty()) {
        std::pop_heap(queue_.begin(), queue_.end(), later);
        const Entry top = queue_.back();
        queue_.pop_back();
        if (state_[top.point] == kSettled || cost_[top.point] < top.cost) continue;  // stale entry
        state_[top.point] = kSettled;
        settled_.push_back(top.point);
        for (std::uint32_t s = graph.step_begin[top.point]; s < graph.step_begin[top.point + 1]; ++s) {
            const std::uint32_t to = graph.step_to[s];
            if (state_[to] == kSettled || to == excluded) continue;
            const float length = graph.step_length[s];
            if (std::isnan(length)) continue;
            const float next = top.cost + length;
            if (state_[to] == kQueued && !(next < cost_[to])) continue;
            state_[to] = kQueued;
            cost_[to] = next;
            predecessor_[to] = top.point;
            queue_.push_back({next, to});
            std::push_heap(queue_.begin(), queue_.end(), later);
        }
    }
}

}  // namespace lib_model::routing
