/*
 * Reads and writes the geometric values by passing them to the shared json and notation helpers.
 * Points, vectors and rectangles each have one field list that serves both directions, while
 * colours go through their channel array.
 */
#include "lib_geometry/stored.hpp"

namespace lib_geometry {
namespace json = lib_utils::json;
namespace notation = lib_utils::notation;
namespace stored = lib_utils::stored;

namespace {
// Generic parameters let one list visit a mutable value on reading and a const one on writing. The
// quoted names are the stored keys, so changing one changes the stored form.
constexpr stored::Record kVec2{"Vec2", [](auto& f, auto& v) {
    f("x", v.x);
    f("y", v.y);
}};
constexpr stored::Record kPos2{"Pos2", [](auto& f, auto& p) {
    f("x", p.x);
    f("y", p.y);
}};
constexpr stored::Record kRect{"Rect", [](auto& f, auto& r) {
    f("min", r.min);
    f("max", r.max);
}};
}  // namespace

json::ReadStatus from_json(const json::Value& v, Vec2& out) { return json::read_record(v, kVec2, out); }
void to_json(json::Writer& w, const Vec2& v) { json::write_record(w, kVec2, v); }
json::ReadStatus from_json(const json::Value& v, Pos2& out) { return json::read_record(v, kPos2, out); }
void to_json(json::Writer& w, const Pos2& p) { json::write_record(w, kPos2, p); }
json::ReadStatus from_json(const json::Value& v, Rect& out) { return json::read_record(v, kRect, out); }
void to_json(json::Writer& w, const Rect& r) { json::write_record(w, kRect, r); }

// No field names here: the order of the channels in rgba is the stored order.
json::ReadStatus from_json(const json::Value& v, Color32& out) { return json::from_json(v, out.rgba); }
void to_json(json::Writer& w, const Color32& c) { json::to_json(w, c.rgba); }

notation::ReadStatus from_notation(const notation::Value& v, Color32& out) {
    return notation::read_wrapper(v, "Color32", out.rgba);
}
void to_notation(notation::Writer& w, const Color32& c) { notation::write_wrapper(w, c.rgba); }

}  // namespace lib_geometry
