/*
 * Gives the point and segment records and the kind enum their stored JSON and debug forms. Each
 * record is described once, as a list of keys and fields, and reading, writing and debug printing
 * all go through that one list, so the three can't drift apart. The kind goes through a table of
 * names instead.
 */
#include "lib_model/path/path_point.hpp"

#include "lib_geometry/stored.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/stored_debug.hpp"

namespace lib_model::path {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// Indexed by the enum's numeric value in `variant_name`, so the order must follow `PathPointKind`:
// swapping two names would relabel kinds.
constexpr std::array<std::string_view, 3> kKindNames{"DecisionPoint", "TargetPoint", "PathPoint"};

// A key renamed or moved here changes stored files and debug text together. `kDefault` marks keys
// that may be missing on reading; `pos2` or `idx` without it stay required.
constexpr stored::Record kPathPoint{"PathPoint", [](auto& f, auto& p) {
    f("id", p.id, stored::kDefault);
    f("pos2", p.pos2);
    f("kind", p.kind);
    f("only_keep_best_route_per_target", p.only_keep_best_route_per_target, stored::kDefault);
    f("first_hop_consistency_aggregation_guard", p.first_hop_consistency_aggregation_guard, stored::kDefault);
    f("name", p.name);
    f("comment", p.comment);
    f("level_key", p.level_key);
    f("destination_id", p.destination_id);
    f("idx", p.idx);
    f("label_rayon", p.label_rayon, stored::kDefault);
}};

constexpr stored::Record kPathSegment{"PathSegment", [](auto& f, auto& s) {
    f("id", s.id, stored::kDefault);
    f("length", s.length);
    f("weight", s.weight, stored::kDefault);
    f("idx", s.idx);
}};

}  // namespace

std::string_view variant_name(PathPointKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    // A value cast from outside the enum, such as 3, gives "?" instead of reading past the table.
    return i < kKindNames.size() ? kKindNames[i] : std::string_view("?");
}

json::ReadStatus from_json(const json::Value& v, PathPointKind& out) {
    return json::read_unit_variant(v, kKindNames, out);
}
void to_json(json::Writer& w, PathPointKind kind) { json::write_unit_variant(w, kKindNames, kind); }

json::ReadStatus from_json(const json::Value& v, PathPoint& out) { return json::read_record(v, kPathPoint, out); }
void to_json(json::Writer& w, const PathPoint& point) { json::write_record(w, kPathPoint, point); }

json::ReadStatus from_json(const json::Value& v, PathSegment& out) {
    return json::read_record(v, kPathSegment, out);
}
void to_json(json::Writer& w, const PathSegment& segment) { json::write_record(w, kPathSegment, segment); }

std::string debug_text(PathPointKind kind) { return std::string(variant_name(kind)); }
std::string debug_text(const PathPoint& point) { return stored::debug_record(kPathPoint, point); }
std::string debug_text(const PathSegment& segment) { return stored::debug_record(kPathSegment, segment); }

}  // namespace lib_model::path
