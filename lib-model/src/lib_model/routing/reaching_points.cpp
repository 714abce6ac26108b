#include "lib_model/routing/reaching_points.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace lib_model::routing {

namespace {

using graph::NodeIndex;
using path::PathGraph;
using path::PathPoint;
using path::PathPointKind;

// The unit roundoff of a 32-bit float.
constexpr double kFloatRoundoff = 0x1p-24;

bool is_decision_point(const PathPoint* point) {
    return point != nullptr && point->kind == PathPointKind::DecisionPoint;
}

// The decision points found, each once.
class Found {
public:
    explicit Found(std::size_t node_bound) : marks_(node_bound, 0) {}
    void add(NodeIndex point) {
        if (marks_[point.slot()] != 0) return;
        marks_[point.slot()] = 1;
        points_.push_back(point);
    }
    std::vector<NodeIndex> take() {
        std::sort(points_.begin(), points_.end());
        return std::move(points_);
    }

private:
    std::vector<std::uint8_t> marks_;
    std::vector<NodeIndex> points_;
};

// Whether some decision point has a segment whose length is not a number to another
// point of its own level: a first segment that gives routes no limit sets aside.
bool has_unmeasured_first_segment(const PathGraph& paths) {
    for (const auto& edge : paths.edges()) {
        if (!std::isnan(edge.weight.length) || edge.first == edge.second) continue;
        const PathPoint* a = paths.node_weight(edge.first);
        const PathPoint* b = paths.node_weight(edge.second);
        if (a->level_key == b->level_key && (is_decision_point(a) || is_decision_point(b))) return true;
    }
    return false;
}

// Walks from `starts` over the segments of their levels whose lengths are numbers.
// Every decision point joined to a point walked by a segment whose length is not a
// number is found, and with `walked_too` every decision point walked.
void walk_connected(const PathGraph& paths, std::span<const NodeIndex> starts, bool walked_too, Found& found) {
    std::vector<std::uint8_t> seen(paths.node_bound(), 0);
    std::vector<NodeIndex> stack;
    for (const NodeIndex start : starts) {
        if (seen[start.slot()] != 0) continue;
        seen[start.slot()] = 1;
        stack.push_back(start);
    }
    while (!stack.empty()) {
        const NodeIndex at = stack.back();
        stack.pop_back();
        const PathPoint* point = paths.node_weight(at);
        if (walked_too && is_decision_point(point)) found.add(at);
        for (const auto& step : paths.incident(at)) {
            if (step.other == at) continue;
            const PathPoint* next = paths.node_weight(step.other);
            if (next->level_key != point->level_key) continue;
            if (std::isnan(paths.edge_weight(step.edge)->length)) {
                if (is_decision_point(next)) found.add(step.other);
                continue;
            }
            if (seen[step.other.slot()] != 0) continue;
            seen[step.other.slot()] = 1;
            stack.push_back(step.other);
        }
    }
}

// The least-distance walk from each start within its limit over the segments of its
// level: a point's key is its distance less the largest limit (with the margin) that
// reaches it, so a point is within some start's limit when its key is at most 0.
// False when a segment of negative length leaves a point within a limit.
bool walk_within_limits(const PathGraph& paths, std::span<const std::pair<NodeIndex, float>> starts, Found& found) {
    const double margin =
        1.0 + std::max(1e-4, 4.0 * kFloatRoundoff * static_cast<double>(paths.node_count()));
    std::vector<double> key(paths.node_bound(), std::numeric_limits<double>::infinity());
    std::vector<std::uint8_t> settled(paths.node_bound(), 0);
    using Entry = std::pair<double, std::uint32_t>;  // a key and the point's slot
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (const auto& [start, limit] : starts) {
        const double start_key = -static_cast<double>(limit) * margin;
        if (start_key < key[start.slot()]) {
            key[start.slot()] = start_key;
            queue.push({start_key, static_cast<std::uint32_t>(start.slot())});
        }
    }
    while (!queue.empty()) {
        const auto [at_key, slot] = queue.top();
        queue.pop();
        if (at_key > 0.0) break;
        if (settled[slot] != 0) continue;
        settled[slot] = 1;
        const NodeIndex at(slot);
        const PathPoint* point = paths.node_weight(at);
        if (is_decision_point(point)) found.add(at);
        for (const auto& step : paths.incident(at)) {
            if (step.other == at) continue;
            const PathPoint* next = paths.node_weight(step.other);
            if (next->level_key != point->level_key) continue;
            const float length = paths.edge_weight(step.edge)->length;
            if (std::isnan(length)) {
                if (is_decision_point(next)) found.add(step.other);
                continue;
            }
            if (length < 0.0f) return false;
            const double through = at_key + static_cast<double>(length);
            if (through < key[step.other.slot()]) {
                key[step.other.slot()] = through;
                queue.push({through, static_cast<std::uint32_t>(step.other.slot())});
            }
        }
    }
    return true;
}

}  // namespace

std::optional<std::vector<NodeIndex>> decision_points_reaching(const PathGraph& paths,
                                                              std::span<const TargetReach> targets) {
    Found found(paths.node_bound());
    std::vector<NodeIndex> anywhere;
    std::vector<std::pair<NodeIndex, float>> within;
    for (const TargetReach& reach : targets) {
        const PathPoint* target = paths.node_weight(reach.target);
        if (target == nullptr || target->kind != PathPointKind::TargetPoint) continue;
        // A limit that is not finite sets no route aside: every comparison with it fails.
        const bool any_distance = !reach.limit || !std::isfinite(*reach.limit);
        // Decision points of other levels whose first hop is the target itself.
        for (const auto& step : paths.incident(reach.target)) {
            const PathPoint* point = paths.node_weight(step.other);
            if (step.other == reach.target || !is_decision_point(point) || point->level_key == target->level_key) {
                continue;
            }
            const float distance = 0.0f + paths.edge_weight(step.edge)->length;
            if (any_distance || !(distance > *reach.limit)) found.add(step.other);
        }
        if (any_distance) {
            anywhere.push_back(reach.target);
        } else {
            within.emplace_back(reach.target, *reach.limit);
        }
    }
    walk_connected(paths, anywhere, true, found);
    if (!within.empty()) {
        if (!walk_within_limits(paths, within, found)) return std::nullopt;
        if (has_unmeasured_first_segment(paths)) {
            std::vector<NodeIndex> starts;
            starts.reserve(within.size());
            for (const auto& [start, limit] : within) starts.push_back(start);
            walk_connected(paths, starts, false, found);
        }
    }
    return found.take();
}

}  // namespace lib_model::routing
