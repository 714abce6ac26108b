#pragma once
// A sign in an exported document: the "use" of its type's symbol turned about the sign,
// its face names kept upright where the turned faces lie, and its code badge.
//
// The badge is a rounded box of the sign's display code with a strip in the type's
// colour on its left, placed along `label_rayon` (document orientation, as stored):
// W = 0.5 · n · g + 0.9 · g + 0.67 · H for n characters, d = factor · B (2.3 single-
// and double-sided flat, 4 multi-sided, 3 finger posts), its centre at
// (x + (W/2 + d) · bx, y + (H/2 + d) · by). `add_sign_label` appends its six elements:
// leader from the anchor to the centre, box, strip (rounded on the left), divider,
// outline and text, in ink #282828ff on a #fafafaff box.

#include <span>
#include <string_view>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/exporter/svg_context.hpp"
#include "lib_gui/plan/exporter/svg_document.hpp"
#include "lib_gui/plan/exporter/svg_symbols.hpp"
#include "lib_model/sign/sign_type.hpp"

namespace lib_gui::plan::exporter {

struct BadgeRect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    bool operator==(const BadgeRect&) const = default;
};

// The badge distance in base sizes.
float sign_badge_distance_factor(lib_model::sign::sign_type::FaceConfiguration configuration);

// The badge of a code of `code_chars` characters for a sign at `sign` (document).
BadgeRect sign_badge_rect(lib_geometry::Pos2 sign, lib_geometry::Vec2 label_rayon, std::size_t code_chars,
                          lib_model::sign::sign_type::FaceConfiguration configuration, const SvgContext& ctx);

void add_sign_label(std::vector<SvgElement>& children, const BadgeRect& rect, std::string_view text,
                    std::string_view color, std::string_view font_family, lib_geometry::Pos2 anchor,
                    float font_size);

// The sign's "use" ("rotate(a,x,y)" with a = rotation · −57.29578) and its face names
// at their offsets turned by the rotation.
void add_sign_placement(std::vector<SvgElement>& children, std::string_view symbol_id, lib_geometry::Pos2 sign,
                        float rotation, std::span<const LabelSpec> face_names, std::string_view color,
                        const SvgContext& ctx);

}  // namespace lib_gui::plan::exporter
