#pragma once
// The plan clipboard: the copy buffer of a project's level viewports (path points,
// path segments and signs with their positions, ready to be pasted into any level),
// and its text form, the clipboard payload, by which plan elements travel through the
// system clipboard between projects and running programs.
//
// Payload: the 16 bytes "OVX_CLIPBOARD_V1", one line feed, then one compact JSON
// document (members in this order):
//   {"version": u8 (1 written, any read),
//    "pathpoints":   [{"idx": u32, "pos": P, "kind": "DecisionPoint"|"TargetPoint"|"PathPoint",
//                      "name": text, "comment": text, "label_rayon": V}, ...],
//    "pathsegments": [{"idx": u32, "from": u32, "to": u32, "weight": f32}, ...],
//    "signs":        [{"idx": u32, "dp_idx": u32,
//                      "category": "Navigation"|"Direction"|"Identification",
//                      "sign_type_key": UUID text, "pp_pos": P, "pos": P, "rot": f32,
//                      "label_rayon": V}, ...]}
// with P and V {"x": f32, "y": f32}. A point's "idx" is its place in "pathpoints"; a
// segment's "from"/"to" and a sign's "dp_idx" name points by it (the segments' and
// signs' own "idx" are written as their places and not read). Floats are written in
// their shortest 32-bit form.
//
// Reading follows the JSON layer's rules for records: every member required, any
// order, a member given twice refuses the text, unknown members are skipped, a record
// may be the array of its values; integers must fit their type, a float must be a
// number (null refuses the text). A text with anything before the marker, a carriage
// return after it, more than `kMaxPayloadBytes` bytes or more than `kMaxPayloadItems`
// items is not a payload. Items read from text get fresh random ids; a reference to
// an "idx" no point has becomes a fresh id that matches no point (paste skips it).
//
// Writing refuses (no text) an empty buffer, a segment end or sign decision point
// that is not a point of the buffer, and a value the JSON layer cannot write (a float
// that is not finite). Neither direction reports why: a refused text is treated as
// not ours.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/path/path_point.hpp"
#include "lib_model/sign/sign_type/enums.hpp"

namespace lib_gui::plan {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

inline constexpr std::string_view kPayloadMarker = "OVX_CLIPBOARD_V1";
// A payload may come from any program: longer texts and more items are not read.
inline constexpr std::size_t kMaxPayloadBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxPayloadItems = 1'000'000;

struct ClipboardPathPoint {
    std::string name;
    std::string comment;
    lib_model::PathPointId id;
    Pos2 pos;
    Vec2 label_rayon;
    lib_model::path::PathPointKind kind = lib_model::path::PathPointKind::PathPoint;
    bool operator==(const ClipboardPathPoint&) const = default;
};

struct ClipboardPathSegment {
    lib_model::PathSegmentId id;
    lib_model::PathPointId from;
    lib_model::PathPointId to;
    float weight = 1.0f;
    bool operator==(const ClipboardPathSegment&) const = default;
};

struct ClipboardSign {
    lib_model::SignTypeKey sign_type_key;
    lib_model::PathPointId decision_point;
    Pos2 pp_pos;  // the decision point's position at copy time
    Pos2 pos;
    float rot = 0.0f;  // radians, as a sign prototype takes it (the stored rotation negated)
    lib_model::sign::sign_type::enums::SignCategory category = lib_model::sign::sign_type::enums::SignCategory::Navigation;
    lib_model::SignKey key;
    Vec2 label_rayon;
    bool operator==(const ClipboardSign&) const = default;
};

struct Clipboard {
    std::vector<ClipboardPathPoint> pathpoints;
    std::vector<ClipboardPathSegment> pathsegments;
    std::vector<ClipboardSign> signs;
    // The box of the points' and signs' positions (a coordinate that is not a number
    // never replaces one) and its middle; absent without points and signs.
    std::optional<Rect> bounds;
    std::optional<Pos2> centre;

    bool is_empty() const { return pathpoints.empty() && pathsegments.empty() && signs.empty(); }
    // Sets bounds and centre from the positions.
    void compute_bounds();

    // The payload text; none when the buffer is empty or cannot be written.
    std::optional<std::string> to_payload_string() const;
    // The buffer a payload text holds; none when the text is not a payload.
    static std::optional<Clipboard> from_payload_string(std::string_view text);

    bool operator==(const Clipboard&) const = default;
};

}  // namespace lib_gui::plan
