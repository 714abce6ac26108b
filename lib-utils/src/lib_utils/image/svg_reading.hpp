#pragma once
// Reading an SVG document with librsvg, shared by the rasteriser (svg_raster.hpp) and
// the PDF conversion (svg_pdf.hpp); only their sources include it.
//
// A gzip-compressed document is inflated by the planner itself, the cap counted as the
// content comes (gzip.hpp), and never by librsvg, which would inflate it whole. No
// document reaches librsvg before it keeps the planner's own caps, those of
// `check_xml_document` (xml_document.hpp): elements nested at most kMaxXmlDepth,
// entity expansion bounded, at most kMaxSvgBytes of text and values in all, the texts
// it shows within kMaxDrawingTextChars and kMaxDrawingTextRunChars; otherwise that
// check's error is the result. The document is then read with libxml2's own limits;
// one those limits refuse (elements nested deeper than 256, a text of more than 10 MB,
// ...) is read again with them lifted (librsvg's "unlimited" flag).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glib-object.h>
#include <librsvg/rsvg.h>

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/svg_raster.hpp"

namespace lib_utils::image::svg_reading {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// The error's message (or `fallback` without one); frees the error.
std::string take_gerror_text(GError* error, std::string_view fallback);

// The text of a gzip-compressed document (at most kMaxSvgBytes), or nothing for a
// document that is not compressed. Errors: the size cap, inflate_gzip's.
Result<std::optional<Bytes>> inflated_svg(std::span<const std::uint8_t> svg);

// The document (not compressed: see `inflated_svg`) read with no base location, so
// that nothing outside it is ever loaded. Errors: librsvg's, the planner's caps, "The
// SVG document is compressed more than once" (gzip data, which librsvg would inflate).
// The caps on entities and texts are checked for every document from outside; one the
// planner wrote itself (`SvgAuthor::Planner`) is read without them.
Result<GPtr<RsvgHandle>> read_svg_handle(std::span<const std::uint8_t> svg,
                                         SvgAuthor author = SvgAuthor::Outside);

}  // namespace lib_utils::image::svg_reading
