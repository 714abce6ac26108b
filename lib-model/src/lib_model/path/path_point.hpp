#pragma once
// The elements of the path network: `PathPoint` (a node of the path graph) and
// `PathSegment` (an edge), and `PathPointKind`.
//
// A point or segment has a permanent id (`PathPointId`, `PathSegmentId`; the nil id
// means "no id yet") and keeps its own graph index in `idx`, which the path network
// operations (lib_model/model/path_network.hpp) hold equal to the index.
//
// Stored forms (JSON; every key always written, in this order):
//   PathPointKind: the variant name, "DecisionPoint", "TargetPoint" or "PathPoint";
//     read from the exact name (case-sensitive) or {"Name": null}; any other name:
//     "unknown variant `x`, expected one of `DecisionPoint`, `TargetPoint`, `PathPoint`".
//   PathPoint: {"id", "pos2", "kind", "only_keep_best_route_per_target",
//     "first_hop_consistency_aggregation_guard", "name", "comment", "level_key",
//     "destination_id" (null when absent), "idx", "label_rayon"}. Missing on reading:
//     `id` the nil id, `only_keep_best_route_per_target` true,
//     `first_hop_consistency_aggregation_guard` false, `destination_id` absent,
//     `label_rayon` (0.70710677, -0.70710677); every other key is required.
//   PathSegment: {"id", "length", "weight", "idx"}. Missing: `id` the nil id,
//     `weight` 1.0; `length` and `idx` are required.
//   Ids are UUID text, or an older bare index 0..4294967295 that reads as the fixed
//   id of that index (lib_model/keys.hpp). Both records read from the array of their
//   values in this order too, with the same defaults for missing trailing values;
//   unknown keys are skipped, a key given twice is "duplicate field `x`", a missing
//   required key "missing field `x`".
//
// Printing: a kind's `{}` and `{:?}` both give its variant name. Debug forms of the
// records (diagnostics only): the type name and every field in declaration order,
// "PathSegment { id: PathSegmentId(…), length: 5.0, weight: 1.0, idx: 3 }".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/printing.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::path {

enum class PathPointKind : std::uint8_t {
    DecisionPoint = 0,  // routes branch here; signs stand here
    TargetPoint = 1,    // stands for a destination (`destination_id`)
    PathPoint = 2,      // a supportive point that only shapes the network
};

inline constexpr std::array kPathPointKinds{PathPointKind::DecisionPoint, PathPointKind::TargetPoint,
                                            PathPointKind::PathPoint};

std::string_view variant_name(PathPointKind kind);

// The label direction of a new point.
inline constexpr lib_geometry::Vec2 kDefaultPathPointLabelRayon{0.70710677f, -0.70710677f};

struct PathPoint {
    PathPointId id;                      // nil: not yet assigned
    lib_geometry::Pos2 pos2;             // measurement space, project unit
    PathPointKind kind = PathPointKind::PathPoint;
    bool only_keep_best_route_per_target = true;           // decision points
    bool first_hop_consistency_aggregation_guard = false;  // decision points
    std::string name;                    // a target point's text without destination
    std::string comment;
    LevelKey level_key;
    std::optional<DestinationId> destination_id;  // target points only
    std::uint32_t idx = 0;               // its own node index
    lib_geometry::Vec2 label_rayon = kDefaultPathPointLabelRayon;

    bool operator==(const PathPoint&) const = default;
};

struct PathSegment {
    PathSegmentId id;     // nil: not yet assigned
    float length = 0.0f;  // distance of the ends, rounded to three decimals
    float weight = 1.0f;  // route weight
    std::uint32_t idx = 0;  // its own edge index

    bool operator==(const PathSegment&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, PathPointKind& out);
void to_json(lib_utils::json::Writer& w, PathPointKind kind);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, PathPoint& out);
void to_json(lib_utils::json::Writer& w, const PathPoint& point);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, PathSegment& out);
void to_json(lib_utils::json::Writer& w, const PathSegment& segment);

std::string debug_text(PathPointKind kind);
std::string debug_text(const PathPoint& point);
std::string debug_text(const PathSegment& segment);

}  // namespace lib_model::path

template <>
struct fmt::formatter<lib_model::path::PathPointKind> : lib_model::FormFormatter<false> {
    template <class FormatContext>
    auto format(lib_model::path::PathPointKind kind, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::path::variant_name(kind));
    }
};
