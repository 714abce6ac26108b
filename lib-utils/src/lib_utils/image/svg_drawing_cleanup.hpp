#pragma once
// A level's vector drawing made safe to place inside an exported plan.
//
// The drawing (SVG text, or gzip-compressed SVG) is read with the XML reader of
// xml_document.hpp and written back without what could run code or reach outside the
// document:
// - elements dropped with their content: "script", "foreignObject", "handler",
//   "listener", and "set"/"animate" elements that would change an "href";
// - attributes dropped: event attributes (every name starting with "on"), "xml:base",
//   and "href"/"xlink:href" values that are neither a reference inside the document
//   ("#…") nor a "data:" address;
// - style sheets lose their "@import" rules, and every "url(…)" in attributes and style
//   sheets that is neither "#…" nor "data:" becomes "none";
// - every "id" gets `id_prefix` in front, and every reference inside the document
//   ("#x" in "href", "url(#x)", "#x" selectors of style sheets) follows it, so the
//   drawing's ids never shadow the plan's own.
// A tree nested deeper than asked is then brought within that depth where it can be
// without drawing differently (svg_drawing_depth.hpp).
// Processing instructions, comments and the document type are not written. The root
// element keeps its attributes, "width" and "height" set to the drawing's size in
// pixels (librsvg's reading of the document, 96 dots per inch). Nested elements are
// indented by four spaces, each element's attributes stay on its line, values in
// double quotes; text content keeps its spacing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lib_utils/error.hpp"
#include "lib_utils/image/svg_raster.hpp"
#include "lib_utils/image/xml_document.hpp"

namespace lib_utils::image {

struct CleanedSvgDrawing {
    std::string text;
    SvgSize size;
    std::size_t depth = 0;  // the elements on the longest path down, the root included
};

// The drawing cleaned and, when it nests more than `max_depth` elements deep, brought
// within that depth as far as it can be (the result's `depth` tells how far). Errors:
// the inflating and XML reading errors, "the drawing is not UTF-8 text", "the drawing
// is not an SVG document", and the SVG reader's error for the size.
Result<CleanedSvgDrawing> clean_svg_drawing(std::span<const std::uint8_t> drawing, std::string_view id_prefix,
                                            std::size_t max_depth = kMaxXmlDepth);

// The steps above on a tree already read, in place (tests and the size step use it).
void clean_svg_tree(XmlNode& root, std::string_view id_prefix);
// The written form of a tree (the layout above).
std::string write_svg_tree(const XmlNode& root);
// The texts of `drawing` (inflated when compressed) read as XML; the same reading
// errors as `clean_svg_drawing`.
Result<XmlNode> read_svg_drawing_xml(std::span<const std::uint8_t> drawing);

}  // namespace lib_utils::image
