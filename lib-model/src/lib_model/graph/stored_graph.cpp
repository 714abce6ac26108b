#include "lib_model/graph/stored_graph.hpp"

namespace lib_model::graph::stored_graph_detail {

json::ReadStatus read_parts(const json::Value& v, Parts& parts) { return json::read_record(v, kParts, parts); }

json::ReadStatus check_edge_property(const json::Value& v) {
    EdgeProperty property = EdgeProperty::Undirected;
    if (auto s = json::read_unit_variant(v, kEdgePropertyNames, property); !s) return s;
    if (property != EdgeProperty::Undirected) {
        return fail_at(v, fmt::format("graph edge property mismatch, expected {}, found {}",
                                      kEdgePropertyNames[0], kEdgePropertyNames[static_cast<std::size_t>(property)]));
    }
    return {};
}

json::ReadStatus check_count(const json::Value& at, std::string_view what, std::size_t count, std::uint32_t max) {
    if (count <= max) return {};
    return fail_at(at, fmt::format("invalid size: graph {} count {} exceeds index type maximum {}", what, count, max));
}

json::ReadResult<std::vector<std::uint32_t>> read_holes(const json::Value* holes, std::size_t slots) {
    std::vector<std::uint32_t> out;
    if (holes == nullptr) return out;
    if (auto s = json::from_json(*holes, out); !s) return std::unexpected(std::move(s).error());
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] >= slots || (i > 0 && out[i] <= out[i - 1])) {
            return stored::read_error(fmt::format("invalid value: node hole `{}` is not allowed.", out[i]),
                                      holes->position());
        }
    }
    return out;
}

json::ReadStatus check_no_second_edges(const json::Value& edges, std::vector<StoredEnds> ends) {
    // Sorted by the unordered pair, then by edge index: a later edge of a pair
    // directly follows the pair's first edge.
    const auto pair_of = [](const StoredEnds& e) {
        return std::pair(std::min(e.first, e.second), std::max(e.first, e.second));
    };
    std::sort(ends.begin(), ends.end(), [&](const StoredEnds& a, const StoredEnds& b) {
        return std::tuple(pair_of(a), a.edge) < std::tuple(pair_of(b), b.edge);
    });
    // In each run of one pair, the run's second entry is its lowest later edge.
    const StoredEnds* second = nullptr;
    const StoredEnds* first = nullptr;
    for (std::size_t i = 1; i < ends.size(); ++i) {
        if (pair_of(ends[i]) != pair_of(ends[i - 1])) continue;
        if (i >= 2 && pair_of(ends[i - 2]) == pair_of(ends[i])) continue;  // not the run's second entry
        if (second == nullptr || ends[i].edge < second->edge) {
            second = &ends[i];
            first = &ends[i - 1];
        }
    }
    if (second == nullptr) return {};
    return fail_at(edges[second->edge],
                   fmt::format("invalid value: edge index `{}` joins node index `{}` and node index `{}` already "
                               "joined by edge index `{}`",
                               second->edge, second->first, second->second, first->edge));
}

}  // namespace lib_model::graph::stored_graph_detail
