#pragma once
// The JSON form of a stable graph (lib_model/graph/stable_graph.hpp), with the node
// and edge weights in their own JSON forms:
//
//   {"nodes": [N, ...], "node_holes": [u32, ...], "edge_property": "undirected",
//    "edges": [null | [first, second, E], ...]}
//
// - `nodes`: the occupied node slots in ascending index, vacant slots skipped;
// - `node_holes`: the indices of the vacant node slots below the highest occupied one,
//   ascending;
// - `edge_property`: always "undirected";
// - `edges`: one entry per edge slot from 0 to the highest occupied one: null for a
//   vacant slot, otherwise the two end node indices (first, second) and the weight.
// Vacant slots above the highest occupied node and edge are not written. An empty
// graph is {"nodes":[],"node_holes":[],"edge_property":"undirected","edges":[]}.
//
// Reading rebuilds exactly the written slots, so every node and edge index survives a
// write and a read; the vacant slots are queued for reuse highest first. Nothing in
// the text is trusted as an index: the number of node slots is the number of `nodes`
// plus the number of `node_holes`, and everything is checked against it before use,
// so memory grows only with what the text itself lists. The read fails, leaving the
// target graph untouched, with:
// - the record errors of the object itself ("missing field `edges`", "duplicate field
//   `nodes`"; `node_holes` may be missing and then means no holes; the array of the
//   four values in this order is read too);
// - an `edge_property` other than "undirected" or "directed": "unknown variant `x`,
//   expected `undirected` or `directed`"; "directed": "graph edge property mismatch,
//   expected undirected, found directed";
// - more node slots (or edge entries) than the graph's limit allows: "invalid size:
//   graph node count {} exceeds index type maximum {}" ("edge count" for edges);
// - a hole that is not above the previous one or not below the number of node slots:
//   "invalid value: node hole `{}` is not allowed.";
// - an edge whose larger end is not below the number of node slots: "invalid value:
//   node index `{}` does not exist in graph with node bound {}" (that end and the
//   number of slots); an end on a vacant slot fails the same way, naming that end
//   (the larger first);
// - an edge from a node to itself: "invalid value: edge index `{}` joins node index
//   `{}` to itself";
// - a second edge between the same two nodes (in either order): "invalid value: edge
//   index `{}` joins node index `{}` and node index `{}` already joined by edge index
//   `{}`" (the lowest such later edge, then its ends as stored, then the earlier edge);
// - a node or edge weight's own reading error.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "lib_model/graph/stable_graph.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::graph {

namespace stored_graph_detail {

namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

enum class EdgeProperty : std::uint8_t { Undirected, Directed };
inline constexpr std::array<std::string_view, 2> kEdgePropertyNames{"undirected", "directed"};

struct Parts {
    const json::Value* nodes = nullptr;
    const json::Value* node_holes = nullptr;
    const json::Value* edge_property = nullptr;
    const json::Value* edges = nullptr;
};

inline constexpr stored::Record kParts{"StableGraph", [](auto& f, auto& p) {
    f("nodes", p.nodes);
    f("node_holes", p.node_holes, stored::kDefault);
    f("edge_property", p.edge_property);
    f("edges", p.edges);
}};

inline json::ReadStatus fail_at(const json::Value& v, std::string message) {
    return json::error_at(v, std::move(message));
}

// Reads the graph's own structure: what `read_graph` needs before the weights.
json::ReadStatus read_parts(const json::Value& v, Parts& parts);
json::ReadStatus check_edge_property(const json::Value& v);
json::ReadStatus check_count(const json::Value& at, std::string_view what, std::size_t count, std::uint32_t max);
// The holes, checked: strictly ascending and below `slots`.
json::ReadResult<std::vector<std::uint32_t>> read_holes(const json::Value* holes, std::size_t slots);

// Checks that an edge entry is an array of three values and reads its two ends: "invalid
// type: ..., expected a tuple of size 3", "invalid length 2, expected a tuple of size 3",
// "invalid length 4, expected fewer elements in array", or the ends' u32 errors.
json::ReadStatus read_edge_ends(const json::Value& entry, std::uint32_t& first, std::uint32_t& second);

// One edge entry as stored: its two ends and where it stands.
struct StoredEnds {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t edge = 0;
};
// Fails on the first edge (lowest index) that joins a pair an earlier edge already
// joins; `ends` lists the occupied edges in ascending index.
json::ReadStatus check_no_second_edges(const json::Value& edges, const std::vector<StoredEnds>& ends);

}  // namespace stored_graph_detail

template <class N, class E>
lib_utils::json::ReadStatus read_graph(const lib_utils::json::Value& v, StableGraph<N, E>& out) {
    namespace json = lib_utils::json;
    namespace d = stored_graph_detail;
    d::Parts parts;
    if (auto s = d::read_parts(v, parts); !s) return s;
    if (auto s = d::check_edge_property(*parts.edge_property); !s) return s;

    const json::Value& nodes = *parts.nodes;
    const json::Value& edges = *parts.edges;
    if (!nodes.is_array()) return json::invalid_type(nodes, "a sequence");
    if (!edges.is_array()) return json::invalid_type(edges, "a sequence");
    const std::size_t hole_count = parts.node_holes != nullptr && parts.node_holes->is_array() ? parts.node_holes->size() : 0;
    const std::size_t slots = nodes.size() + hole_count;

    StableGraph<N, E> graph(out.limits());
    if (auto s = d::check_count(nodes, "node", slots, graph.limits().max_nodes); !s) return s;
    if (auto s = d::check_count(edges, "edge", edges.size(), graph.limits().max_edges); !s) return s;
    auto holes = d::read_holes(parts.node_holes, slots);
    if (!holes) return std::unexpected(std::move(holes).error());

    graph.reserve(slots, edges.size());
    std::size_t next_node = 0;
    std::size_t next_hole = 0;
    for (std::size_t slot = 0; slot < slots; ++slot) {
        if (next_hole < holes->size() && (*holes)[next_hole] == slot) {
            ++next_hole;
            (void)graph.append_node_slot(std::nullopt);
            continue;
        }
        N node{};
        if (auto s = from_json(nodes[next_node], node); !s) {
            return std::unexpected(lib_utils::stored::with_position(std::move(s).error(), nodes.position()));
        }
        ++next_node;
        (void)graph.append_node_slot(std::move(node));
    }

    std::vector<d::StoredEnds> ends;
    ends.reserve(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const json::Value& entry = edges[i];
        if (entry.is_null()) {
            (void)graph.append_edge_slot();
            continue;
        }
        std::uint32_t first = 0;
        std::uint32_t second = 0;
        E weight{};
        if (auto s = d::read_edge_ends(entry, first, second); !s) return s;
        if (auto s = from_json(entry[2], weight); !s) {
            return std::unexpected(lib_utils::stored::with_position(std::move(s).error(), entry.position()));
        }
        const std::uint32_t larger = std::max(first, second);
        for (std::uint32_t end : {larger, first, second}) {
            if (!graph.contains_node(NodeIndex(end))) {
                return d::fail_at(entry, fmt::format("invalid value: node index `{}` does not exist in graph with "
                                                     "node bound {}",
                                                     end, slots));
            }
        }
        if (first == second) {
            return d::fail_at(entry, fmt::format("invalid value: edge index `{}` joins node index `{}` to itself", i,
                                                 first));
        }
        ends.push_back({first, second, static_cast<std::uint32_t>(i)});
        (void)graph.append_edge_slot(NodeIndex(first), NodeIndex(second), std::move(weight));
    }
    if (auto s = d::check_no_second_edges(edges, ends); !s) return s;
    out = std::move(graph);
    return {};
}

// Room reserved in the writer per node and per edge before writing: about what a path
// point and a path segment take, so a large graph's text is not copied as it grows.
inline constexpr std::size_t kWriteReservePerNode = 384;
inline constexpr std::size_t kWriteReservePerEdge = 128;

template <class N, class E>
void write_graph(lib_utils::json::Writer& w, const StableGraph<N, E>& graph) {
    w.reserve(graph.node_count() * kWriteReservePerNode + graph.edge_count() * kWriteReservePerEdge);
    w.begin_object();
    w.key("nodes");
    w.begin_array();
    for (const auto& node : graph.nodes()) w.value(node.weight);
    w.end_array();
    w.key("node_holes");
    w.begin_array();
    const std::size_t node_end = graph.occupied_node_bound();
    for (std::size_t i = 0; i < node_end; ++i) {
        if (!graph.contains_node(NodeIndex(static_cast<std::uint32_t>(i)))) w.integer(static_cast<std::uint32_t>(i));
    }
    w.end_array();
    w.key("edge_property");
    w.string("undirected");
    w.key("edges");
    w.begin_array();
    const std::size_t edge_end = graph.occupied_edge_bound();
    for (std::size_t i = 0; i < edge_end; ++i) {
        const EdgeIndex e(static_cast<std::uint32_t>(i));
        const E* weight = graph.edge_weight(e);
        if (weight == nullptr) {
            w.null();
            continue;
        }
        const auto ends = *graph.edge_endpoints(e);
        w.begin_array();
        w.integer(ends.first.value());
        w.integer(ends.second.value());
        w.value(*weight);
        w.end_array();
    }
    w.end_array();
    w.end_object();
}

}  // namespace lib_model::graph
