/*
 * Non-template checks and message texts for reading a stored graph: the checks return an empty
 * status on success or an error with a position, while the message builders return bare text that
 * `GraphReading` pairs with the edge entry's position.
 */
#include "lib_model/graph/stored_graph.hpp"

namespace lib_model::graph::stored_graph_detail {

json::ReadStatus check_edge_property(const json::Value& v) {
    EdgeProperty property = EdgeProperty::Undirected;
    if (auto s = json::read_unit_variant(v, kEdgePropertyNames, property); !s) return s;
    // "directed" is a known name, so it reads without fault and has to be turned away here.
    if (property != EdgeProperty::Undirected) {
        // The enum value indexes the names, so both must keep the same order.
        return fail_at(v, fmt::format("graph edge property mismatch, expected {}, found {}",
                                      kEdgePropertyNames[0], kEdgePropertyNames[static_cast<std::size_t>(property)]));
    }
    return {};
}

json::ReadStatus check_count(lib_utils::stored::Position at, std::string_view what, std::size_t count,
                             std::uint32_t max) {
    if (count <= max) return {};
    return stored::read_error(fmt::format("invalid size: graph {} count {} exceeds index type maximum {}", what, count, max),
                              at);
}

json::ReadStatus check_holes(const std::vector<std::uint32_t>& holes, std::size_t slots,
                             lib_utils::stored::Position at) {
    for (std::size_t i = 0; i < holes.size(); ++i) {
        // Comparing neighbours is enough for strict order and also rejects duplicates: with 5
        // slots, {1, 3} passes, {3, 3} fails at the second 3 and {5} fails the bound.
        if (holes[i] >= slots || (i > 0 && holes[i] <= holes[i - 1])) {
            return stored::read_error(fmt::format("invalid value: node hole `{}` is not allowed.", holes[i]), at);
        }
    }
    return {};
}

std::string self_loop_message(std::size_t edge, std::uint32_t node) {
    return fmt::format("invalid value: edge index `{}` joins node index `{}` to itself", edge, node);
}

// `end` may be below `slots`: with hole 1 among 3 slots, an edge to node 1 is reported with bound
// 3.
std::string missing_end_message(std::uint32_t end, std::size_t slots) {
    return fmt::format("invalid value: node index `{}` does not exist in graph with node bound {}", end, slots);
}

std::string second_edge_message(std::size_t edge, std::uint32_t first, std::uint32_t second, std::uint32_t earlier) {
    return fmt::format("invalid value: edge index `{}` joins node index `{}` and node index `{}` already joined by "
                       "edge index `{}`",
                       edge, first, second, earlier);
}

}  // namespace lib_model::graph::stored_graph_detail
