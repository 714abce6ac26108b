#pragma once
// Searches over a stable graph (lib_model/graph/stable_graph.hpp), for route finding.
//
// Filtered views. `filtered(graph, node_ok, edge_ok)` restricts a graph without
// copying it: `node_ok(NodeIndex, const N&)` and `edge_ok(EdgeIndex, const E&)` say
// what a walk may use. A walk never enters a node the view refuses, never uses an edge
// it refuses, and a walk that stands on a refused node (only ever its start) finds no
// neighbours there. `AdmitAll` admits everything; a bare graph is searched through
// `whole(graph)`.
//
// Neighbour order. Every search tries a node's edges in ascending edge index (the
// graph's adjacency order), so results depend only on the graph's indices and
// weights.
//
// Depth-first walk. `depth_first(view, start, visit)` calls `visit(NodeIndex)` once per
// reachable node in depth-first preorder: the start first (even when the view refuses
// it; nothing follows then), and from each node its first unvisited admitted neighbour
// in edge order before the next. A vacant start visits nothing. `visit` may return
// `bool`; false ends the walk.
//
// Least-cost search. `ShortestPaths<Cost>` holds one search's result and its working
// memory; run many searches through one object to reuse it (clearing costs only what
// the previous search touched). Edge costs come from `cost(EdgeIndex, const E&)`,
// must not be negative, and an edge whose cost is not a number is never used. Costs
// add up in `Cost` along the path from the start.
// - `search(view, start, cost)`: the single-source search (Dijkstra's): afterwards
//   `cost(n)`, `predecessor(n)` and `path_to(n)` describe the cheapest path from the
//   start to every node it reaches.
// - `search_until(view, start, cost, heuristic, is_goal)`: A* with the caller's
//   heuristic `heuristic(NodeIndex) -> Cost` (consistent: never more than the true rest
//   of the way), stopping at the first settled node for which `is_goal(NodeIndex)`
//   holds. `astar(...)` wraps it and returns that goal's cost and path.
//
// Tie rule among equally cheap paths. Nodes are settled in ascending order of their
// estimate (cost so far plus heuristic; with no heuristic, the cost), equal estimates
// in ascending node index. A node's predecessor is the first settled node that reached
// it at its final cost, through the lowest-indexed such edge; a later path of equal
// cost never replaces it. The path returned is therefore a fixed function of the
// graph, whatever order it was built in.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib_model/graph/index.hpp"
#include "lib_model/graph/stable_graph.hpp"

namespace lib_model::graph {

struct AdmitAll {
    template <class I, class W>
    constexpr bool operator()(I, const W&) const {
        return true;
    }
};

template <class G, class NodeOk = AdmitAll, class EdgeOk = AdmitAll>
class FilteredView {
public:
    using Graph = G;
    using Incidence = typename G::Incidence;

    FilteredView(const G& graph, NodeOk node_ok = {}, EdgeOk edge_ok = {})
        : graph_(&graph), node_ok_(std::move(node_ok)), edge_ok_(std::move(edge_ok)) {}

    const G& graph() const { return *graph_; }

    // The node exists and the view admits it.
    bool admits(NodeIndex n) const {
        const auto* w = graph_->node_weight(n);
        return w != nullptr && node_ok_(n, *w);
    }

    // Whether a walk standing on the admitted node `from` may take the edge `i` of it:
    // the view admits the edge and the node at its other end.
    bool admits_step(NodeIndex from, const Incidence& i) const {
        if (!edge_ok_(i.edge, *graph_->edge_weight(i.edge))) return false;
        return i.other == from || admits(i.other);
    }

    // Calls `f(Incidence)` for each step a walk standing on `n` may take, in ascending
    // edge index; nothing when `n` itself is refused.
    template <class F>
    void for_each_incident(NodeIndex n, F&& f) const {
        if (!admits(n)) return;
        for (const Incidence& i : graph_->incident(n)) {
            if (admits_step(n, i)) f(i);
        }
    }

private:
    const G* graph_;
    NodeOk node_ok_;
    EdgeOk edge_ok_;
};

template <class G, class NodeOk, class EdgeOk>
FilteredView<G, NodeOk, EdgeOk> filtered(const G& graph, NodeOk node_ok, EdgeOk edge_ok) {
    return FilteredView<G, NodeOk, EdgeOk>(graph, std::move(node_ok), std::move(edge_ok));
}

template <class G>
FilteredView<G> whole(const G& graph) {
    return FilteredView<G>(graph);
}

// ---------------------------------------------------------------------------
// Depth-first walk (see the banner).

template <class View, class Visit>
void depth_first(const View& view, NodeIndex start, Visit&& visit) {
    const auto& graph = view.graph();
    if (!graph.contains_node(start)) return;
    std::vector<bool> seen(graph.node_bound(), false);
    auto call = [&](NodeIndex n) -> bool {
        if constexpr (std::is_same_v<std::invoke_result_t<Visit&, NodeIndex>, void>) {
            visit(n);
            return true;
        } else {
            return static_cast<bool>(visit(n));
        }
    };
    // Each frame: a node and how far through its incident list the walk has come.
    struct Frame {
        NodeIndex node;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    seen[start.slot()] = true;
    if (!call(start)) return;
    if (!view.admits(start)) return;
    stack.push_back({start});
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto list = graph.incident(top.node);
        std::optional<NodeIndex> step;
        while (top.next < list.size() && !step) {
            const auto& i = list[top.next++];
            if (!seen[i.other.slot()] && view.admits_step(top.node, i)) step = i.other;
        }
        if (!step) {
            stack.pop_back();
            continue;
        }
        seen[step->slot()] = true;
        if (!call(*step)) return;
        stack.push_back({*step});
    }
}

// The nodes of a depth-first walk, in visiting order.
template <class View>
std::vector<NodeIndex> depth_first_order(const View& view, NodeIndex start) {
    std::vector<NodeIndex> order;
    depth_first(view, start, [&](NodeIndex n) { order.push_back(n); });
    return order;
}

// ---------------------------------------------------------------------------
// Least-cost search (see the banner).

template <class Cost>
class ShortestPaths {
public:
    // How a node was reached: the edge taken and the node it came from.
    struct Step {
        EdgeIndex edge;
        NodeIndex from;
        bool operator==(const Step&) const = default;
    };

    NodeIndex start() const { return start_; }

    // Single-source search from `start` over `view`; replaces the previous result.
    template <class View, class CostFn>
    void search(const View& view, NodeIndex start, CostFn&& cost) {
        run(view, start, cost, [](NodeIndex) { return Cost{}; }, [](NodeIndex) { return false; });
    }

    // A* from `start`, stopping at the first settled goal; returns it, or nothing when
    // no goal is reachable.
    template <class View, class CostFn, class Heuristic, class Goal>
    std::optional<NodeIndex> search_until(const View& view, NodeIndex start, CostFn&& cost, Heuristic&& heuristic,
                                          Goal&& is_goal) {
        return run(view, start, cost, heuristic, is_goal);
    }

    // Whether the last search settled `n` (its cost is final).
    bool reached(NodeIndex n) const { return n.slot() < state_.size() && state_[n.slot()] == kSettled; }
    std::optional<Cost> cost(NodeIndex n) const {
        if (!reached(n)) return std::nullopt;
        return cost_[n.slot()];
    }
    // How the cheapest path reaches `n`; nothing for the start and unreached nodes.
    std::optional<Step> predecessor(NodeIndex n) const {
        if (!reached(n) || n == start_) return std::nullopt;
        return step_[n.slot()];
    }
    // The nodes from the start to `target`, both included; empty when not reached.
    std::vector<NodeIndex> path_to(NodeIndex target) const {
        std::vector<NodeIndex> path;
        if (!reached(target)) return path;
        for (NodeIndex n = target;; n = step_[n.slot()].from) {
            path.push_back(n);
            if (n == start_) break;
        }
        std::reverse(path.begin(), path.end());
        return path;
    }
    // The edges of that path, in walking order.
    std::vector<EdgeIndex> edges_to(NodeIndex target) const {
        std::vector<EdgeIndex> edges;
        if (!reached(target)) return edges;
        for (NodeIndex n = target; n != start_; n = step_[n.slot()].from) edges.push_back(step_[n.slot()].edge);
        std::reverse(edges.begin(), edges.end());
        return edges;
    }
    // The settled nodes in the order they were settled (ascending cost).
    std::span<const NodeIndex> settled() const { return settled_; }

private:
    static constexpr std::uint8_t kUnseen = 0;
    static constexpr std::uint8_t kQueued = 1;
    static constexpr std::uint8_t kSettled = 2;

    struct Entry {
        Cost estimate;
        Cost cost;
        NodeIndex node;
        // The queue is a max-heap: "less" is "settled later".
        bool operator<(const Entry& other) const {
            if (estimate != other.estimate) return other.estimate < estimate;
            return other.node < node;
        }
    };

    void reset(std::size_t bound) {
        for (std::uint32_t i : touched_) state_[i] = kUnseen;
        touched_.clear();
        settled_.clear();
        if (state_.size() < bound) {
            state_.resize(bound, kUnseen);
            cost_.resize(bound);
            step_.resize(bound);
        }
    }

    template <class View, class CostFn, class Heuristic, class Goal>
    std::optional<NodeIndex> run(const View& view, NodeIndex start, CostFn&& edge_cost, Heuristic&& heuristic,
                                 Goal&& is_goal) {
        const auto& graph = view.graph();
        reset(graph.node_bound());
        start_ = start;
        if (!graph.contains_node(start)) return std::nullopt;
        // A binary max-heap in a buffer kept from search to search.
        std::vector<Entry>& queue = queue_;
        queue.clear();
        const auto push = [&queue](Entry entry) {
            queue.push_back(entry);
            std::push_heap(queue.begin(), queue.end());
        };
        touch(start, Cost{}, Step{});
        push({static_cast<Cost>(Cost{} + heuristic(start)), Cost{}, start});
        while (!queue.empty()) {
            std::pop_heap(queue.begin(), queue.end());
            const Entry top = queue.back();
            queue.pop_back();
            const std::size_t at = top.node.slot();
            if (state_[at] == kSettled || cost_[at] < top.cost) continue;  // stale entry
            state_[at] = kSettled;
            settled_.push_back(top.node);
            if (is_goal(top.node)) return top.node;
            if (!view.admits(top.node)) continue;  // a refused start has no neighbours
            for (const auto& inc : graph.incident(top.node)) {
                const std::size_t to = inc.other.slot();
                if (state_[to] == kSettled || !view.admits_step(top.node, inc)) continue;
                const Cost c = edge_cost(inc.edge, *graph.edge_weight(inc.edge));
                if constexpr (std::is_floating_point_v<Cost>) {
                    if (std::isnan(c)) continue;
                }
                const Cost next = static_cast<Cost>(top.cost + c);
                if (state_[to] == kQueued && !(next < cost_[to])) continue;
                touch(inc.other, next, Step{inc.edge, top.node});
                push({static_cast<Cost>(next + heuristic(inc.other)), next, inc.other});
            }
        }
        return std::nullopt;
    }

    void touch(NodeIndex n, Cost c, Step step) {
        const std::size_t i = n.slot();
        if (state_[i] == kUnseen) touched_.push_back(n.value());
        state_[i] = kQueued;
        cost_[i] = c;
        step_[i] = step;
    }

    NodeIndex start_ = NodeIndex::end();
    std::vector<std::uint8_t> state_;
    std::vector<Cost> cost_;
    std::vector<Step> step_;
    std::vector<std::uint32_t> touched_;
    std::vector<NodeIndex> settled_;
    std::vector<Entry> queue_;
};

// The single-source search as one call.
template <class Cost, class View, class CostFn>
ShortestPaths<Cost> shortest_path_tree(const View& view, NodeIndex start, CostFn&& cost) {
    ShortestPaths<Cost> paths;
    paths.search(view, start, cost);
    return paths;
}

template <class Cost>
struct FoundPath {
    Cost cost{};
    std::vector<NodeIndex> nodes;  // the start first, the goal last
    bool operator==(const FoundPath&) const = default;
};

// A* from `start` to the first goal it settles; nothing when no goal is reachable.
template <class Cost, class View, class Goal, class CostFn, class Heuristic>
std::optional<FoundPath<Cost>> astar(const View& view, NodeIndex start, Goal&& is_goal, CostFn&& cost,
                                     Heuristic&& heuristic) {
    ShortestPaths<Cost> paths;
    const auto goal = paths.search_until(view, start, cost, heuristic, is_goal);
    if (!goal) return std::nullopt;
    return FoundPath<Cost>{*paths.cost(*goal), paths.path_to(*goal)};
}

}  // namespace lib_model::graph
