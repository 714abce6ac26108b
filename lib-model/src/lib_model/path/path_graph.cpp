/*
 * Passes a path graph to the shared stored graph reader and writer, returning the reader's status
 * unchanged.
 */
#include "lib_model/path/path_graph.hpp"

#include "lib_model/graph/stored_graph.hpp"

namespace lib_model::path {

lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, PathGraph& out) {
    return graph::read_graph(v, out);
}

void to_json(lib_utils::json::Writer& w, const PathGraph& graph) { graph::write_graph(w, graph); }

}  // namespace lib_model::path
