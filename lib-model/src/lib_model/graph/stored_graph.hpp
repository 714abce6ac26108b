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
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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

inline json::ReadStatus fail_at(const json::Value& v, std::string message) {
    return json::error_at(v, std::move(message));
}

json::ReadStatus check_edge_property(const json::Value& v);
json::ReadStatus check_count(lib_utils::stored::Position at, std::string_view what, std::size_t count,
                             std::uint32_t max);
// The holes, checked: strictly ascending and below `slots`.
json::ReadStatus check_holes(const std::vector<std::uint32_t>& holes, std::size_t slots,
                             lib_utils::stored::Position at);
std::string self_loop_message(std::size_t edge, std::uint32_t node);
std::string missing_end_message(std::uint32_t end, std::size_t slots);
std::string second_edge_message(std::size_t edge, std::uint32_t first, std::uint32_t second, std::uint32_t earlier);

// The reading of one graph. Its members are read as they come in the text (each part
// by `read_*`, in any order), each part's faults kept; `finish` then checks everything
// in the order the form states and completes the graph. The nodes go into the graph as
// they are read, one occupied slot after the other, and the vacant slots are placed
// among them once the holes are known, so that the edges that follow (as written,
// after them) go straight into the graph too; edges met before are kept until then.
// The edges enter the nodes' incidence lists all at once when the last one is in
// (each list grows once, to its length), and only then is a second edge between two
// nodes looked for. Room for the nodes and the edges is made once a first stretch of
// them was read, for as many as the rest of the text suggests (room never used is
// never touched).
template <class N, class E>
class GraphReading {
public:
    using Graph = StableGraph<N, E>;
    using Position = lib_utils::stored::Position;
    using ReadError = lib_utils::stored::ReadError;

    explicit GraphReading(typename Graph::Limits limits) : graph_(limits) {}

    json::ReadStatus read_nodes(const json::Value& v) {
        nodes_at_ = v.position();
        if (!v.is_array()) {
            nodes_error_ = json::invalid_type(v, "a sequence").error();
            return {};
        }
        nodes_seen_ = true;
        return json::each_element(v, [&](const json::Value& e) -> json::ReadStatus {
            if (++node_count_ == node_room_at_) graph_.reserve(room(v, node_room_at_, sizeof(N)), 0);
            if (node_error_) return {};
            N node{};
            if (auto s = from_json(e, node); !s) {
                node_error_ = lib_utils::stored::with_position(std::move(s).error(), nodes_at_);
                return {};
            }
            (void)graph_.append_node_slot(std::move(node));
            return {};
        });
    }

    json::ReadStatus read_holes(const json::Value& v) {
        holes_seen_ = true;
        holes_at_ = v.position();
        if (!v.is_array()) {
            holes_error_ = json::invalid_type(v, "a sequence").error();
            return {};
        }
        holes_listed_ = true;
        return json::each_element(v, [&](const json::Value& e) -> json::ReadStatus {
            ++hole_count_;
            if (holes_error_) return {};
            std::uint32_t hole = 0;
            if (auto s = json::from_json(e, hole); !s) {
                holes_error_ = lib_utils::stored::with_position(std::move(s).error(), holes_at_);
                return {};
            }
            holes_.push_back(hole);
            return {};
        });
    }

    json::ReadStatus read_edge_property(const json::Value& v) {
        if (auto s = check_edge_property(v); !s) property_error_ = std::move(s).error();
        return {};
    }

    json::ReadStatus read_edges(const json::Value& v) {
        edges_at_ = v.position();
        if (!v.is_array()) {
            edges_error_ = json::invalid_type(v, "a sequence").error();
            return {};
        }
        // As written, the nodes and the holes come first: the edges then go straight
        // into the graph.
        const bool direct = holes_seen_ && place_nodes();
        auto s = json::each_element(v, [&](const json::Value& entry) -> json::ReadStatus {
            const std::size_t index = edge_count_++;
            if (direct && edge_count_ == edge_room_at_) graph_.reserve(0, room(v, edge_room_at_, sizeof(E)));
            if (edge_error_ || (!direct && !nodes_ok())) return {};
            if (entry.is_null()) {
                if (direct) {
                    (void)graph_.append_edge_slot();
                } else {
                    pending_.push_back({});
                }
                return {};
            }
            std::tuple<std::uint32_t, std::uint32_t, E> read{};
            if (auto s = json::from_json(entry, read); !s) {
                edge_error_ = std::move(s).error();
                edge_error_index_ = index;
                return {};
            }
            auto& [first, second, weight] = read;
            if (direct) {
                add_edge(index, first, second, std::move(weight), [&] { return entry.position(); });
            } else {
                pending_.push_back({first, second, std::move(weight), entry.position()});
            }
            return {};
        });
        if (!s) return s;
        if (direct && !edge_error_) {
            // The second edge's position: its entry, read again from the array (a fault
            // only).
            link_edges([&](std::size_t index) { return v[index].position(); });
        }
        return {};
    }

    // The checks in the order the form states them, then the graph.
    json::ReadResult<Graph> finish() {
        if (property_error_) return std::unexpected(std::move(*property_error_));
        if (nodes_error_) return std::unexpected(std::move(*nodes_error_));
        if (edges_error_) return std::unexpected(std::move(*edges_error_));
        if (auto s = check_count(nodes_at_, "node", slots(), graph_.limits().max_nodes); !s) {
            return std::unexpected(std::move(s).error());
        }
        if (auto s = check_count(edges_at_, "edge", edge_count_, graph_.limits().max_edges); !s) {
            return std::unexpected(std::move(s).error());
        }
        if (holes_error_) return std::unexpected(std::move(*holes_error_));
        if (auto s = check_holes(holes_, slots(), holes_at_); !s) return std::unexpected(std::move(s).error());
        if (node_error_) return std::unexpected(std::move(*node_error_));
        (void)place_nodes();
        // Edges met before the node slots were known, in their order, up to the first
        // one that did not read.
        for (std::size_t i = 0; i < pending_.size() && !edge_error_after(i); ++i) {
            Pending& p = pending_[i];
            if (!p.weight) {
                (void)graph_.append_edge_slot();
                continue;
            }
            add_edge(i, p.first, p.second, std::move(*p.weight), [&] { return p.at; });
        }
        if (!pending_.empty() && !edge_error_) link_edges([&](std::size_t index) { return pending_[index].at; });
        if (edge_error_) return std::unexpected(std::move(*edge_error_));
        if (second_edge_error_) return std::unexpected(std::move(*second_edge_error_));
        return std::move(graph_);
    }

private:
    // An edge entry met before the node slots were known (no weight: a vacant slot).
    struct Pending {
        std::uint32_t first = 0;
        std::uint32_t second = 0;
        std::optional<E> weight;
        Position at;
    };

    std::size_t slots() const { return node_count_ + (holes_listed_ ? hole_count_ : 0); }

    // Whether the nodes and the holes read without fault (as far as they were met).
    bool nodes_ok() const {
        return !nodes_error_ && !node_error_ && !holes_error_ && slots() <= graph_.limits().max_nodes;
    }

    // Places the vacant node slots once the nodes and the holes (or their absence) are
    // known and sound; whether the node slots are complete.
    bool place_nodes() {
        if (nodes_placed_) return true;
        if (!nodes_seen_ || !nodes_ok() || !check_holes(holes_, slots(), holes_at_)) return false;
        graph_.insert_vacant_node_slots(holes_);
        nodes_placed_ = true;
        return true;
    }

    // Whether the first edge entry that did not read comes at or before `index`.
    bool edge_error_after(std::size_t index) const { return edge_error_ && edge_error_index_ <= index; }

    // Checks one edge against the node slots and adds it; `at()` gives the entry's
    // position for a fault.
    template <class At>
    void add_edge(std::size_t index, std::uint32_t first, std::uint32_t second, E weight, At at) {
        const std::uint32_t larger = std::max(first, second);
        for (std::uint32_t end : {larger, first, second}) {
            if (!graph_.contains_node(NodeIndex(end))) {
                fail_edge(index, ReadError{missing_end_message(end, slots()), at()});
                return;
            }
        }
        if (first == second) {
            fail_edge(index, ReadError{self_loop_message(index, first), at()});
            return;
        }
        (void)graph_.append_unlinked_edge_slot(NodeIndex(first), NodeIndex(second), std::move(weight));
    }

    // Links every edge added (all of them sound), then notes the lowest edge that joins
    // two nodes an earlier edge joins already; `at(index)` gives its entry's position.
    // Such an edge meets a neighbour a second time in a node's incidence list (ascending
    // edge index: the first meeting is the pair's earliest edge), so each node's list is
    // walked once, in node order, marking its neighbours with the node.
    template <class At>
    void link_edges(At at) {
        graph_.link_edges_from(EdgeIndex(0));
        const Graph& graph = graph_;
        std::vector<std::uint32_t> marked_by(graph.node_bound(), NodeIndex::kEndValue);
        std::optional<EdgeIndex> later;
        for (const auto node : graph.nodes()) {
            for (const auto& incidence : graph.incident(node.index)) {
                std::uint32_t& mark = marked_by[incidence.other.slot()];
                if (mark != node.index.value()) {
                    mark = node.index.value();
                } else if (!later || incidence.edge < *later) {
                    later = incidence.edge;
                }
            }
        }
        if (!later) return;
        const auto ends = *graph.edge_endpoints(*later);
        const EdgeIndex earlier = *graph.find_edge(ends.first, ends.second);
        second_edge_error_ = ReadError{
            second_edge_message(later->value(), ends.first.value(), ends.second.value(), earlier.value()),
            at(later->value())};
    }

    void fail_edge(std::size_t index, ReadError error) {
        if (edge_error_after(index)) return;
        edge_error_ = std::move(error);
        edge_error_index_ = index;
    }

    // Room for the elements of `array` once `at` of them were read, `element_bytes`
    // each: for as many as the text suggests (`json::expected_room`), asked again once
    // 64 times as many were read (`at` grows as much), should the text hold more.
    static std::size_t room(const json::Value& array, std::size_t& at, std::size_t element_bytes) {
        const std::size_t wanted = json::expected_room(array, at, element_bytes);
        at *= 64;
        return wanted;
    }

    Graph graph_;
    // "nodes".
    bool nodes_seen_ = false;
    Position nodes_at_;
    std::optional<ReadError> nodes_error_;  // not a sequence
    std::size_t node_count_ = 0;
    std::size_t node_room_at_ = 1024;  // room is made when this many nodes were read
    std::optional<ReadError> node_error_;  // the first node that did not read
    bool nodes_placed_ = false;
    // "node_holes" (none when missing).
    bool holes_seen_ = false;
    bool holes_listed_ = false;  // a sequence
    Position holes_at_;
    std::size_t hole_count_ = 0;
    std::vector<std::uint32_t> holes_;
    std::optional<ReadError> holes_error_;
    // "edge_property".
    std::optional<ReadError> property_error_;
    // "edges".
    Position edges_at_;
    std::optional<ReadError> edges_error_;  // not a sequence
    std::size_t edge_count_ = 0;
    std::size_t edge_room_at_ = 1024;
    std::vector<Pending> pending_;
    std::optional<ReadError> edge_error_;  // the first entry that failed
    std::size_t edge_error_index_ = 0;
    std::optional<ReadError> second_edge_error_;  // the first edge joining a pair already joined
};

// The graph's members as its record lists them, each read into the reading.
template <class Reading>
struct NodesPart {
    Reading* reading = nullptr;
};
template <class Reading>
struct HolesPart {
    Reading* reading = nullptr;
};
template <class Reading>
struct PropertyPart {
    Reading* reading = nullptr;
};
template <class Reading>
struct EdgesPart {
    Reading* reading = nullptr;
};
template <class Reading>
json::ReadStatus from_json(const json::Value& v, NodesPart<Reading>& part) {
    return part.reading->read_nodes(v);
}
template <class Reading>
json::ReadStatus from_json(const json::Value& v, HolesPart<Reading>& part) {
    return part.reading->read_holes(v);
}
template <class Reading>
json::ReadStatus from_json(const json::Value& v, PropertyPart<Reading>& part) {
    return part.reading->read_edge_property(v);
}
template <class Reading>
json::ReadStatus from_json(const json::Value& v, EdgesPart<Reading>& part) {
    return part.reading->read_edges(v);
}

template <class Reading>
struct Parts {
    NodesPart<Reading> nodes;
    HolesPart<Reading> node_holes;
    PropertyPart<Reading> edge_property;
    EdgesPart<Reading> edges;
};

inline constexpr stored::Record kParts{"StableGraph", [](auto& f, auto& p) {
    f("nodes", p.nodes);
    f("node_holes", p.node_holes, stored::kDefault);
    f("edge_property", p.edge_property);
    f("edges", p.edges);
}};

}  // namespace stored_graph_detail

template <class N, class E>
lib_utils::json::ReadStatus read_graph(const lib_utils::json::Value& v, StableGraph<N, E>& out) {
    namespace d = stored_graph_detail;
    using Reading = d::GraphReading<N, E>;
    Reading reading(out.limits());
    d::Parts<Reading> parts{{&reading}, {&reading}, {&reading}, {&reading}};
    if (auto s = lib_utils::json::read_record_in_place(v, d::kParts, parts); !s) return s;
    auto graph = reading.finish();
    if (!graph) return std::unexpected(std::move(graph).error());
    out = std::move(*graph);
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
