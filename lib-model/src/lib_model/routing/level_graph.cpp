#include "lib_model/routing/level_graph.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <span>

namespace lib_model::routing {

namespace {

// The bucket queue's measures (see `LevelGraph::buckets_per_unit`). A cost is the float
// sum of a path's lengths, so it stays below the sum of all steps (each segment counted
// once per direction); with that below 2^20 shortest steps, a sum's rounding stays below
// an eighth of the shortest step, and a step taken moves a cost on by at least seven
// eighths of it: at least three and a half buckets of a quarter step.
void set_buckets(LevelGraph& g) {
    if (g.steps.empty()) return;
    float shortest = std::numeric_limits<float>::infinity();
    float longest = 0.0f;
    double total = 0.0;
    for (const LevelGraph::Step& step : g.steps) {
        if (!std::isfinite(step.length) || !(step.length > 0.0f)) return;
        shortest = std::min(shortest, step.length);
        longest = std::max(longest, step.length);
        total += static_cast<double>(step.length);
    }
    if (longest > 64.0f * shortest) return;
    if (total >= std::ldexp(static_cast<double>(shortest), 20)) return;
    // Sums that may run into infinity leave the rounding no bound.
    if (!(2.0 * total < static_cast<double>(std::numeric_limits<float>::max()))) return;
    g.buckets_per_unit = 4.0 / static_cast<double>(shortest);
    // A step moves a cost on by at most its length and an eighth of the shortest step.
    const auto span = static_cast<std::uint32_t>(std::ceil(static_cast<double>(longest) * g.buckets_per_unit)) + 4;
    g.bucket_ring = std::bit_ceil(span);
    const auto bound = static_cast<float>(2.0 * total);
    g.tie_gap = 2.0f * (std::nextafter(bound, std::numeric_limits<float>::infinity()) - bound);
}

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
    set_buckets(g);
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

bool LevelSearch::run(const LevelGraph& graph, std::uint32_t start, std::uint32_t excluded,
                      std::vector<std::uint64_t>& key_array, std::span<const LevelSearch* const> ahead) {
    const std::size_t n = graph.size();
    state_.assign(n, kUnseen);
    reach_.resize(n);
    queue_ = Queue::None;
    left_out_ = 0;
    // Every target settled: nothing later changes what is known of them or their paths.
    if (graph.targets_by_id.empty()) return false;
    // One key per step and the start's, after the slot that stands below every key.
    if (key_array.size() < graph.steps.size() + 2) key_array.resize(graph.steps.size() + 2);
    if (excluded != kNoLocalPoint) state_[excluded] = kExcluded;
    state_[start] = kQueued;
    reach_[start] = {0.0f, kNoLocalPoint, 0};
    if (graph.buckets_per_unit > 0.0) return run_in_buckets(graph, start, key_array, ahead);
    run_ordered(graph, start, key_array);
    return false;
}

bool LevelSearch::run_in_buckets(const LevelGraph& graph, std::uint32_t start, std::vector<std::uint64_t>& entries,
                                 std::span<const LevelSearch* const> ahead) {
    queue_ = Queue::Buckets;
    std::size_t targets_left = graph.targets_by_id.size();
    std::uint8_t* const state = state_.data();
    Reach* const reach = reach_.data();
    const std::uint8_t* const is_target = graph.is_target.data();
    const std::uint32_t* const step_begin = graph.step_begin.data();
    const LevelGraph::Step* const steps = graph.steps.data();
    const double per_unit = graph.buckets_per_unit;
    const std::uint64_t ring_mask = graph.bucket_ring - 1;
    constexpr std::uint32_t kNoEntry = std::numeric_limits<std::uint32_t>::max();
    bucket_heads_.assign(graph.bucket_ring, kNoEntry);
    std::uint32_t* const heads = bucket_heads_.data();
    // Each bucket a list through the entries: the next entry's number above the point.
    std::uint64_t* const entry = entries.data();
    std::uint32_t used = 0;
    std::size_t queued = 0;
    std::uint32_t left_out = 0;
    const auto bucket_of = [per_unit](float c) {
        return static_cast<std::uint64_t>(static_cast<double>(c) * per_unit);
    };
    const auto push = [&](std::uint32_t point, std::uint64_t bucket) {
        std::uint32_t& head = heads[bucket & ring_mask];
        entry[used] = (static_cast<std::uint64_t>(head) << 32) | point;
        head = used++;
        ++queued;
    };
    push(start, 0);
    for (std::uint64_t bucket = 0; queued != 0; ++bucket) {
        std::uint32_t next = heads[bucket & ring_mask];
        heads[bucket & ring_mask] = kNoEntry;
        while (next != kNoEntry) {
            const std::uint64_t e = entry[next];
            next = static_cast<std::uint32_t>(e >> 32);
            --queued;
            const auto point = static_cast<std::uint32_t>(e);
            // An entry left behind by the point's queuing at a lower cost, or the point's
            // second entry in this bucket: settled already.
            if (state[point] != kQueued) continue;
            state[point] = kSettled;
            targets_left -= is_target[point];
            if (targets_left == 0) {
                left_out_ = left_out;
                return left_out != 0;
            }
            const float from = reach[point].cost;
            // A point a search ahead reached at no higher cost: nothing beyond it.
            if (std::any_of(ahead.begin(), ahead.end(), [&](const LevelSearch* other) {
                    return other->state_[point] == kSettled && other->reach_[point].cost <= from;
                })) {
                ++left_out;
                continue;
            }
            const std::uint64_t from_key = settle_key(from, point);
            const std::uint32_t next_depth = reach[point].depth + 1;
            const LevelGraph::Step* const end = steps + step_begin[point + 1];
            for (const LevelGraph::Step* step = steps + step_begin[point]; step != end; ++step) {
                const std::uint32_t to = step->to;
                const std::uint8_t seen = state[to];
                if (seen >= kSettled) continue;
                const float arrival = from + step->length;
                if (seen == kQueued) {
                    if (arrival == reach[to].cost) {
                        // The same cost from another point: the one the ordered search
                        // settles first links it.
                        const std::uint32_t linked = reach[to].predecessor;
                        if (from_key < settle_key(reach[linked].cost, linked)) {
                            reach[to].predecessor = point;
                            reach[to].depth = next_depth;
                        }
                        continue;
                    }
                    if (!(arrival < reach[to].cost)) continue;
                }
                state[to] = kQueued;
                reach[to] = {arrival, point, next_depth};
                push(to, bucket_of(arrival));
            }
        }
    }
    left_out_ = left_out;
    return left_out != 0;
}

void LevelSearch::run_ordered(const LevelGraph& graph, std::uint32_t start, std::vector<std::uint64_t>& key_array) {
    queue_ = Queue::Ordered;
    std::size_t targets_left = graph.targets_by_id.size();
    std::uint8_t* const state = state_.data();
    Reach* const reach = reach_.data();
    std::uint64_t* const keys = key_array.data();
    const std::uint8_t* const is_target = graph.is_target.data();
    const std::uint32_t* const step_begin = graph.step_begin.data();
    const LevelGraph::Step* const steps = graph.steps.data();
    // Beyond this many queued keys, a heap.
    constexpr std::size_t kMostInOrder = 256;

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
        const float from = reach[point].cost;
        const std::uint32_t next_depth = reach[point].depth + 1;
        const LevelGraph::Step* const end = steps + step_begin[point + 1];
        for (const LevelGraph::Step* step = steps + step_begin[point]; step != end; ++step) {
            const std::uint32_t to = step->to;
            const std::uint8_t seen = state[to];
            // Unseen, or queued at a higher cost (settled and excluded points never).
            static_assert(kSettled > kQueued && kExcluded > kQueued && kQueued > kUnseen);
            if (seen >= kSettled) continue;
            const float next = from + step->length;
            if (seen == kQueued && !(next < reach[to].cost)) continue;
            state[to] = kQueued;
            reach[to] = {next, point, next_depth};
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
