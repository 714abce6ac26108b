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

json::ReadStatus read_edge_ends(const json::Value& entry, std::uint32_t& first, std::uint32_t& second) {
    constexpr std::string_view kExpected = "a tuple of size 3";
    if (!entry.is_array()) return json::invalid_type(entry, kExpected);
    if (entry.size() < 3) return json::invalid_length(entry, entry.size(), kExpected);
    if (entry.size() > 3) return json::invalid_length(entry, entry.size(), "fewer elements in array");
    for (auto [index, end] : {std::pair{0u, &first}, std::pair{1u, &second}}) {
        if (auto s = json::from_json(entry[index], *end); !s) {
            return std::unexpected(stored::with_position(std::move(s).error(), entry.position()));
        }
    }
    return {};
}

json::ReadStatus check_no_second_edges(const json::Value& edges, const std::vector<StoredEnds>& ends) {
    // Each edge as its unordered pair of ends (smaller end in the high half) and its
    // position in `ends`; sorted, a pair's later edges directly follow its first one.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    keyed.reserve(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const StoredEnds& e = ends[i];
        const std::uint64_t key =
            static_cast<std::uint64_t>(std::min(e.first, e.second)) << 32 | std::max(e.first, e.second);
        keyed.emplace_back(key, static_cast<std::uint32_t>(i));
    }
    std::sort(keyed.begin(), keyed.end());
    // In each run of one pair, the run's second entry is its lowest later edge.
    std::size_t later = ends.size();
    std::size_t earlier = 0;
    for (std::size_t i = 1; i < keyed.size(); ++i) {
        if (keyed[i].first != keyed[i - 1].first) continue;
        if (i >= 2 && keyed[i - 2].first == keyed[i].first) continue;  // not the run's second entry
        if (later == ends.size() || keyed[i].second < later) {
            later = keyed[i].second;
            earlier = keyed[i - 1].second;
        }
    }
    if (later == ends.size()) return {};
    const StoredEnds& second = ends[later];
    return fail_at(edges[second.edge],
                   fmt::format("invalid value: edge index `{}` joins node index `{}` and node index `{}` already "
                               "joined by edge index `{}`",
                               second.edge, second.first, second.second, ends[earlier].edge));
}

}  // namespace lib_model::graph::stored_graph_detail
