#pragma once
// The element tree of a planner's SVG document (svg_document.hpp) drawn onto a PDF page
// as librsvg draws the written document, without writing and reading it again: the
// plan's PDF is the same drawing as its SVG.
//
// The tree may hold what the planner writes: "symbol" (drawn only through "use"),
// "use" (href or xlink:href "#id", x, y, transform), "g", "path" (M, L, H, V, C, A, Z,
// absolute or relative), "rect" (rounded by rx and ry), "circle", "text" (x, y,
// font-family, font-size, text-anchor; dominant-baseline as librsvg reads it: not at
// all); presentation attributes fill, stroke (none, #rgb, #rrggbb, #rrggbbaa),
// fill-opacity, stroke-opacity, opacity, stroke-width and vector-effect
// (non-scaling-stroke), inherited as SVG inherits them; transforms matrix,
// translate, scale and rotate. Anything else (another element, an attribute it does not
// know, a value it cannot read) is an error naming it, so that a document the PDF
// cannot show as the SVG shows it is never written.

#include <string_view>

#include "lib_gui/plan/exporter/svg_document.hpp"
#include "lib_utils/error.hpp"

namespace lib_utils::image {
class PdfPage;
}

namespace lib_gui::plan::exporter {

// Draws the children of `root` (the document's root element, whose own attributes
// other than transforms are the caller's) in document units onto `page`. Texts take
// `language`. Errors: "the plan's PDF cannot draw {what}".
[[nodiscard]] lib_utils::Status draw_svg_children(const SvgElement& root, std::string_view language,
                                                  lib_utils::image::PdfPage& page);

}  // namespace lib_gui::plan::exporter
