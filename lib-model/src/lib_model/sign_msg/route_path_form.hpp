#pragma once
// Stored and debug forms of a route path, for records that keep one (a direction
// message's route): the same as the list of its ids.
//
// Stored form: the array of the path points' UUID texts in route order, [] when empty;
// read like any list of ids ("invalid type: ..., expected a sequence" otherwise).
// Debug form: "[PathPointId(…), …]", as the list's.

#include <string>

#include "lib_model/sign_msg/route_path.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::routing {

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, RoutePath& out);
void to_json(lib_utils::json::Writer& w, const RoutePath& path);
std::string debug_text(const RoutePath& path);

}  // namespace lib_model::routing
