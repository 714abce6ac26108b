#include "lib_model/sign_msg/route_path_form.hpp"

#include <vector>

#include "lib_utils/debug_text.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::routing {

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, RoutePath& out) {
    std::vector<PathPointId> ids;
    if (auto read = from_json(v, ids); !read) return read;
    out = RoutePath(ids);
    return {};
}

void to_json(lib_utils::json::Writer& w, const RoutePath& path) {
    w.begin_array();
    for (const PathPointId& id : path) to_json(w, id);
    w.end_array();
}

std::string debug_text(const RoutePath& path) {
    std::string out = "[";
    for (const PathPointId& id : path) {
        if (out.size() > 1) out += ", ";
        out += debug_text(id);
    }
    out += ']';
    return out;
}

}  // namespace lib_model::routing
