#pragma once
// Stored and debug forms of a route path, for records that keep one (a direction
// message's route): the same as the list of its ids.
//
// Stored form: the array of the path points' UUID texts in route order, [] when empty;
// read like any list of ids ("invalid type: ..., expected a sequence" otherwise).
// Debug form: "[PathPointId(…), …]", as the list's.

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "lib_model/sign_msg/route_path.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::routing {

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, RoutePath& out);

// While one lives on a thread, the paths read on that thread are laid one after the
// other in shared blocks instead of each taking an allocation of its own: blocks of
// 16 KiB growing sixteenfold up to `graph::kLargeBlockBytes`, which start on a large
// page (lib_model/graph/large_blocks.hpp). A file's tens of thousands of paths then take a
// few dozen allocations and, once the blocks are large, one page fault per 2 MiB where
// the system offers large pages. A path keeps its block alive: a block goes with the
// last path read into it, so a path kept after the others were replaced holds its whole
// block. Scopes nest; the innermost one takes the paths.
class PathBlockScope {
public:
    PathBlockScope();
    ~PathBlockScope();
    PathBlockScope(const PathBlockScope&) = delete;
    PathBlockScope& operator=(const PathBlockScope&) = delete;

    // A path of these ids in the current block (a new block when they do not fit).
    RoutePath place(std::span<const PathPointId> ids);

private:
    PathBlockScope* outer_;
    std::shared_ptr<const PathPointId[]> block_;
    PathPointId* free_ = nullptr;  // the first unused id of `block_`
    PathPointId* end_ = nullptr;   // one past its last
};
void to_json(lib_utils::json::Writer& w, const RoutePath& path);
std::string debug_text(const RoutePath& path);

}  // namespace lib_model::routing
