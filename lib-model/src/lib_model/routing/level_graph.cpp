#include "lib_model/routing/level_graph.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <span>

namespace lib_model::routing {

namespace {

// The graph of `level`'s points in `nodes` (ascending index), each with its steps to
// the level's points.
LevelGraph level_graph_of(const path::PathGraph& paths, const LevelKey& level, std::span<const graph::NodeIndex> nodes,
                          std::vector<std::uint32_t>& local_of_slot) {
    LevelGraph g;
    if (local_of_slot.size() < paths.node_bound()) local_of_slot.resize(paths.node_bound(), kNoLocalPoint);
    g.nodes.reserve(nodes.size());
    for (const graph::NodeIndex index : nodes) {
        const path::PathPoint& point = *paths.node_weight(index);
        const auto local = static_cast<std::uint32_t>(g.nodes.size());
        local_of_slot[index.slot()] = local;
        g.nodes.push_back(index);
        g.ids.push_back(point.id);
        g.is_target.push_back(point.kind == path::PathPointKind::TargetPoint ? 1 : 0);
        if (point.kind == path::PathPointKind::TargetPoint) g.targets_by_id.push_back(local);
    }
    std::sort(g.targets_by_id.begin(), g.targets_by_id.end(),
              [&g](std::uint32_t a, std::uint32_t b) { return g.ids[a] < g.ids[b]; });
    g.step_begin.reserve(g.nodes.size() + 1);
    for (const graph::NodeIndex index : g.nodes) {
        g.step_begin.push_back(static_cast<std::uint32_t>(g.steps.size()));
        for (const auto& step : paths.incident(index)) {
            if (step.other == index) continue;
            const auto* other = paths.node_weight(step.other);
            if (other == nullptr || other->level_key != level) continue;
            const float length = paths.edge_weight(step.edge)->length;
            if (std::isnan(length)) continue;
            g.steps.push_back({local_of_slot[step.other.slot()], length});
        }
    }
    g.step_begin.push_back(static_cast<std::uint32_t>(g.steps.size()));
    return g;
}

}  // namespace

LevelGraph LevelGraph::build(const path::PathGraph& paths, const LevelKey& level,
                             std::vector<std::uint32_t>& local_of_slot) {
    // Nodes come in ascending index.
    std::vector<graph::NodeIndex> nodes;
    for (const auto& [index, point] : paths.nodes()) {
        if (point.level_key == level) nodes.push_back(index);
    }
    return level_graph_of(paths, level, nodes, local_of_slot);
}

LevelGraph LevelGraph::build_reachable(const path::PathGraph& paths, graph::NodeIndex from,
                                       std::vector<std::uint32_t>& local_of_slot) {
    const path::PathPoint* start = paths.node_weight(from);
    if (start == nullptr) return {};
    const LevelKey& level = start->level_key;
    // Every step the level's graph keeps is a segment between two of the level's points
    // (whatever its length), so the walk over such segments finds every point a search
    // can reach.
    std::vector<std::uint8_t> seen(paths.node_bound(), 0);
    std::vector<graph::NodeIndex> nodes{from};
    seen[from.slot()] = 1;
    for (std::size_t next = 0; next < nodes.size(); ++next) {
        for (const auto& step : paths.incident(nodes[next])) {
            if (seen[step.other.slot()] != 0) continue;
            const auto* other = paths.node_weight(step.other);
            if (other == nullptr || other->level_key != level) continue;
            seen[step.other.slot()] = 1;
            nodes.push_back(step.other);
        }
    }
    std::sort(nodes.begin(), nodes.end());
    return level_graph_of(paths, level, nodes, local_of_slot);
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

void LevelSearch::run(const LevelGraph& graph, std::uint32_t start, std::uint32_t excluded,
                      std::vector<std::uint64_t>& key_array) {
    const std::size_t n = graph.size();
    state_.assign(n, kUnseen);
    cost_.resize(n);
    predecessor_.resize(n);
    depth_.resize(n);
    // Every target settled: nothing later changes what is known of them or their paths.
    std::size_t targets_left = graph.targets_by_id.size();
    if (targets_left == 0) return;
    // One key per step and the start's, after the slot that stands below every key.
    if (key_array.size() < graph.steps.size() + 2) key_array.resize(graph.steps.size() + 2);
    std::uint8_t* const state = state_.data();
    float* const cost = cost_.data();
    std::uint32_t* const predecessor = predecessor_.data();
    std::uint32_t* const depth = depth_.data();
    std::uint64_t* const keys = key_array.data();
    const std::uint8_t* const is_target = graph.is_target.data();
    const std::uint32_t* const step_begin = graph.step_begin.data();
    const LevelGraph::Step* const steps = graph.steps.data();
    // Beyond this many queued keys, a heap.
    constexpr std::size_t kMostInOrder = 256;
    if (excluded != kNoLocalPoint) state[excluded] = kExcluded;
    state[start] = kQueued;
    cost[start] = 0.0f;
    predecessor[start] = kNoLocalPoint;
    depth[start] = 0;

    // Settles the point of `key` unless the key was left behind; then queues, through
    // `queue(key)`, each neighbour reached at a lower cost than before. False once every
    // target is settled.
    const auto settle = [&](std::uint64_t key, auto&& queue) {
        const auto point = static_cast<std::uint32_t>(key);
        // A key left behind by the point's queuing at a lower cost: settled already.
        if (state[point] != kQueued) return true;
        state[point] = kSettled;
        targets_left -= is_target[point];
        if (targets_left == 0) return false;
        const float from = cost[point];
        const std::uint32_t next_depth = depth[point] + 1;
        const LevelGraph::Step* const end = steps + step_begin[point + 1];
        for (const LevelGraph::Step* step = steps + step_begin[point]; step != end; ++step) {
            const std::uint32_t to = step->to;
            const std::uint8_t seen = state[to];
            // Unseen, or queued at a higher cost (settled and excluded points never).
            static_assert(kSettled > kQueued && kExcluded > kQueued && kQueued > kUnseen);
            if (seen >= kSettled) continue;
            const float next = from + step->length;
            if (seen == kQueued && !(next < cost[to])) continue;
            state[to] = kQueued;
            cost[to] = next;
            predecessor[to] = point;
            depth[to] = next_depth;
            queue(settle_key(next, to));
        }
        return true;
    };

    // In order: the keys `keys[head, tail)`, ascending, each slot below `head` holding 0,
    // which no key is below: a new key, mostly among the greatest, moves in from the back
    // with no other bound.
    keys[0] = 0;
    std::size_t head = 1;
    std::size_t tail = 1;
    keys[tail++] = settle_key(0.0f, start);
    const auto in_order = [&](std::uint64_t queued) {
        std::size_t at = tail++;
        for (; keys[at - 1] > queued; --at) keys[at] = keys[at - 1];
        keys[at] = queued;
    };
    while (head != tail) {
        const std::uint64_t key = keys[head];
        keys[head++] = 0;
        if (!settle(key, in_order)) return;
        if (tail - head < kMostInOrder) continue;
        // As a heap, `keys[0, tail)`, for the rest of the search (ascending order is a
        // valid min-heap already).
        std::copy(keys + head, keys + tail, keys);
        tail -= head;
        const auto in_heap = [&](std::uint64_t queued) {
            keys[tail++] = queued;
            std::push_heap(keys, keys + tail, std::greater<>{});
        };
        while (tail != 0) {
            std::pop_heap(keys, keys + tail, std::greater<>{});
            if (!settle(keys[--tail], in_heap)) return;
        }
        return;
    }
}

}  // namespace lib_model::routing
