#pragma once
// Stored forms of the geometric values.
//
// JSON: a point or vector is {"x": number, "y": number}, a rectangle
// {"min": point, "max": point} (both also read from the array of their values), a
// colour an array of four integers [r, g, b, a].
// Application-storage notation: a colour is the one-field wrapper around the tuple of
// its four channels, ((r,g,b,a)).

#include "lib_geometry/types.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/notation.hpp"

namespace lib_geometry {

lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, Vec2& out);
void to_json(lib_utils::json::Writer& w, const Vec2& v);
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, Pos2& out);
void to_json(lib_utils::json::Writer& w, const Pos2& p);
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, Rect& out);
void to_json(lib_utils::json::Writer& w, const Rect& r);
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, Color32& out);
void to_json(lib_utils::json::Writer& w, const Color32& c);

lib_utils::notation::ReadStatus from_notation(const lib_utils::notation::Value& v, Color32& out);
void to_notation(lib_utils::notation::Writer& w, const Color32& c);

}  // namespace lib_geometry
