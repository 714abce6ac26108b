#include "lib_model/routing/level_graph.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

namespace lib_model::routing {

LevelGraph LevelGraph::build(const path::PathGraph& paths, const LevelKey& level,
                             std::vector<std::uint32_t>& local_of_slot) {
    LevelGraph g;
    if (local_of_slot.size() < paths.node_bound()) local_of_slot.resize(paths.node_bound(), kNoLocalPoint);
    // Nodes come in ascending index.
    for (const auto& [index, point] : paths.nodes()) {
        if (point.level_key != level) continue;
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
        g.step_begin.push_back(static_cast<std::uint32_t>(g.step_to.size()));
        for (const auto& step : paths.incident(index)) {
            if (step.other == index) continue;
            const auto* other = paths.node_weight(step.other);
            if (other == nullptr || other->level_key != level) continue;
            const float length = paths.edge_weight(step.edge)->length;
            if (std::isnan(length)) continue;
            g.step_to.push_back(local_of_slot[step.other.slot()]);
            g.step_length.push_back(length);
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

namespace {

// The bucket of a key whose cost differs from the last cost: one past the highest bit in
// which the two costs' orders differ.
std::size_t cost_bucket(std::uint64_t key, std::uint64_t last) {
    return static_cast<std::size_t>(32 - std::countl_zero(static_cast<std::uint32_t>((key ^ last) >> 32)));
}

}  // namespace

void LevelSearch::Queue::clear() {
    last_ = 0;
    size_ = 0;
    for (std::uint32_t filled = filled_; filled != 0; filled &= filled - 1) {
        buckets_[static_cast<std::size_t>(std::countr_zero(filled)) + 1].clear();
    }
    filled_ = 0;
    current_.clear();
    below_.clear();
}

void LevelSearch::Queue::push(std::uint64_t key) {
    ++size_;
    if (key < last_) {
        below_.push_back(key);
        std::push_heap(below_.begin(), below_.end(), std::greater<>{});
        return;
    }
    const std::size_t bucket = cost_bucket(key, last_);
    if (bucket == 0) {
        // The last cost again (a step that added nothing): in its place among them.
        current_.insert(std::upper_bound(current_.begin(), current_.end(), key, std::greater<>{}), key);
        return;
    }
    buckets_[bucket].push_back(key);
    filled_ |= std::uint32_t{1} << (bucket - 1);
}

std::uint64_t LevelSearch::Queue::pop() {
    --size_;
    // Keys below the last one come first: every other key is at least the last.
    if (!below_.empty()) {
        std::pop_heap(below_.begin(), below_.end(), std::greater<>{});
        const std::uint64_t key = below_.back();
        below_.pop_back();
        return key;
    }
    if (current_.empty()) {
        // The lowest filled bucket holds the least cost: its keys of that cost become the
        // current ones, the others move to lower buckets (they now differ from it in
        // lower bits).
        const auto from = static_cast<std::size_t>(std::countr_zero(filled_)) + 1;
        auto& keys = buckets_[from];
        const std::uint64_t least = *std::min_element(keys.begin(), keys.end());
        last_ = least;
        for (const std::uint64_t key : keys) {
            const std::size_t bucket = cost_bucket(key, least);
            if (bucket == 0) {
                current_.push_back(key);
            } else {
                buckets_[bucket].push_back(key);
                filled_ |= std::uint32_t{1} << (bucket - 1);
            }
        }
        keys.clear();
        filled_ &= ~(std::uint32_t{1} << (from - 1));
        std::sort(current_.begin(), current_.end(), std::greater<>{});
    }
    const std::uint64_t key = current_.back();
    current_.pop_back();
    last_ = key;
    return key;
}

void LevelSearch::run(const LevelGraph& graph, std::uint32_t start, std::uint32_t excluded) {
    const std::size_t n = graph.size();
    state_.assign(n, kUnseen);
    if (excluded != kNoLocalPoint) state_[excluded] = kExcluded;
    cost_.resize(n);
    predecessor_.resize(n);
    depth_.resize(n);
    queue_.clear();
    // Every target settled: nothing later changes what is known of them or their paths.
    std::size_t targets_left = graph.targets_by_id.size();
    if (targets_left == 0) return;
    state_[start] = kQueued;
    cost_[start] = 0.0f;
    predecessor_[start] = kNoLocalPoint;
    depth_[start] = 0;
    queue_.push(settle_key(0.0f, start));
    const std::uint32_t* const step_begin = graph.step_begin.data();
    const std::uint32_t* const step_to = graph.step_to.data();
    const float* const step_length = graph.step_length.data();
    while (!queue_.empty()) {
        const std::uint64_t key = queue_.pop();
        const auto point = static_cast<std::uint32_t>(key);
        // A stale entry: the point was settled, or queued again at a lower cost.
        if (state_[point] != kQueued || settle_key(cost_[point], point) != key) continue;
        state_[point] = kSettled;
        targets_left -= graph.is_target[point];
        if (targets_left == 0) break;
        const float cost = cost_[point];
        const std::uint32_t depth = depth_[point] + 1;
        for (std::uint32_t s = step_begin[point]; s < step_begin[point + 1]; ++s) {
            const std::uint32_t to = step_to[s];
            const float next = cost + step_length[s];
            const std::uint8_t state = state_[to];
            // Unseen, or queued at a higher cost (settled and excluded points never).
            const bool better = (state == kUnseen) | ((state == kQueued) & (next < cost_[to]));
            if (!better) continue;
            state_[to] = kQueued;
            cost_[to] = next;
            predecessor_[to] = point;
            depth_[to] = depth;
            queue_.push(settle_key(next, to));
        }
    }
}

}  // namespace lib_model::routing
