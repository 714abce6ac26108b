#pragma once
// The symbols of exported plans: every repeated shape is one SVG "symbol" ("id",
// "overflow" = "visible"), placed by "use" elements. Symbol coordinates: origin at the
// placed point, x right, y down.
//
// Path points (C colour text, w stroke width, R size; fill, stroke C, stroke-width w):
//   "pathpoint_decision": a diamond path (0·R, R), (−R, 0·R), (0·R, −R), (R, 0·R);
//   "pathpoint_target": a square path (−k, k), (−k, −k), (k, −k), (k, k), k = 0.70710677 R;
//   "pathpoint_supportive": a circle of radius R.
// Segments: "path_segment", the line (0, 0)–(1, 0), fill none, non-scaling stroke: a
// "use" stretches it to the segment's length.
// Sign types: id = the key's display form "(uuid)"; w = 0.0625 B; outlines in units of
// B: panel (±0.4, ±1.2), left wedge (−1.32, −0.54), (−0.56, 0), (−1.32, 0.54), right
// wedge (1.32, −0.54), (1.32, 0.54), (0.56, 0). Single-sided: panel and left wedge;
// double-sided flat: both wedges, face names at (−1.12 B, −1.36 B) and (1.12 B, 1.36 B)
// (a type with fewer faces names only those it has); multi-sided: per face its panel
// and left wedge turned and moved by "translate(tx,ty), rotate(a)" (tx = fx·B,
// ty = −fy·B, a = θ · −57.29578), then a centre circle of 0.4 B, each face's name at
// its turned point (−1.12 B, −1.36 B); finger posts: a circle of 0.8 B and five arrows
// (four diagonals of length 2.5 B, one of 3.5 B to the right) with heads at least
// 1.2 × 0.8 document units. Circles carry fill, stroke C and stroke-width w like the
// outlines.

#include <string>
#include <string_view>
#include <vector>

#include "lib_gui/plan/exporter/svg_document.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/path/path_point.hpp"
#include "lib_model/sign/sign_type.hpp"

namespace lib_gui::plan::exporter {

// One face-name text of a sign type symbol, at its offset from the symbol's origin.
struct LabelSpec {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const LabelSpec&) const = default;
};

struct SignTypeSymbol {
    SvgElement symbol;
    std::vector<LabelSpec> labels;  // empty for single-sided types and finger posts
};

// The symbol id of a path point kind ("pathpoint_decision", …).
std::string_view pathpoint_symbol_id(lib_model::path::PathPointKind kind);

SvgElement svg_symbol_for_pathpoint(lib_model::path::PathPointKind kind, std::string_view color, float size,
                                    float stroke_width);
SvgElement svg_symbol_for_pathsegment(std::string_view color, float stroke_width);
SignTypeSymbol svg_symbol_for_sign_type(const lib_model::SignTypeKey& key,
                                        const lib_model::sign::sign_type::SignType& type, float base_size);

// The display form of a sign type key, the id of its symbol: "(uuid)".
std::string sign_type_symbol_id(const lib_model::SignTypeKey& key);

}  // namespace lib_gui::plan::exporter
