#include "lib_model/routing/level_graph.hpp"

#include <algorithm>
#include <bit>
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

namespace {

// A cost and a local number as one number whose order is the settling order: the cost's
// bits mapped so that integer order is float order (negative zero taken as zero, which
// it equals), then the number.
std::uint64_t settle_key(float cost, std::uint32_t point) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(cost + 0.0f);
    const std::uint32_t ordered = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    return (static_cast<std::uint64_t>(ordered) << 32) | point;
}

}  // namespace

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
    // A min-heap of settle keys, each with the cost it was queued with.
    const auto later = [](const Entry& a, const Entry& b) { return a.key > b.key; };
    state_[start] = kQueued;
    cost_[start] = 0.0f;
    predecessor_[start] = kNoLocalPoint;
    queue_.push_back({settle_key(0.0f, start), 0.0f});
    while (!queue_.empty()) {
        std::pop_heap(queue_.begin(), queue_.end(), later);
        const Entry top = queue_.back();
        queue_.pop_back();
        const auto point = static_cast<std::uint32_t>(top.key);
        if (state_[point] == kSettled || cost_[point] < top.cost) continue;  // stale entry
        state_[point] = kSettled;
        settled_.push_back(point);
        for (std::uint32_t s = graph.step_begin[point]; s < graph.step_begin[point + 1]; ++s) {
            const std::uint32_t to = graph.step_to[s];
            if (state_[to] == kSettled || to == excluded) continue;
            const float length = graph.step_length[s];
            if (std::isnan(length)) continue;
            const float next = top.cost + length;
            if (state_[to] == kQueued && !(next < cost_[to])) continue;
            state_[to] = kQueued;
            cost_[to] = next;
            predecessor_[to] = point;
            queue_.push_back({settle_key(next, to), next});
            std::push_heap(queue_.begin(), queue_.end(), later);
        }
    }
}

}  // namespace lib_model::routing
