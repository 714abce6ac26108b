#include "lib_model/sign_msg/route_path_form.hpp"

#include <vector>

#include "lib_utils/debug_text.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::routing {

namespace {
// A longer list than this is let go once its path is made.
constexpr std::size_t kKeptIds = 4096;
}  // namespace

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, RoutePath& out) {
    // The ids are gathered in a list each thread keeps from one path to the next, so
    // that a file's many paths do not each grow a list of their own before the path
    // takes its one allocation of the exact size.
    thread_local std::vector<PathPointId> ids;
    if (!v.is_array()) return lib_utils::json::invalid_type(v, "a sequence");
    ids.clear();
    namespace json = lib_utils::json;
    namespace stored = lib_utils::stored;
    auto read = json::each_element(v, [&](const json::Value& e) -> stored::ReadStatus {
        PathPointId id;
        if (auto r = from_json(e, id); !r) {
            return std::unexpected(stored::with_position(std::move(r).error(), v.position()));
        }
        ids.push_back(id);
        return {};
    });
    if (!read) return read;
    out = RoutePath(std::span<const PathPointId>(ids));
    if (ids.capacity() > kKeptIds) ids = std::vector<PathPointId>();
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
