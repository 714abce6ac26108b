#pragma once
// Rasterising SVG documents (drawings, icons) into 8-bit RGBA images, with librsvg
// and cairo underneath.
//
// SVG documents are untrusted: they are parsed with no base location, so references
// to other files or URLs never resolve (only inline data: images do), with the XML
// parser's safety limits on, at most kMaxSvgBytes of text, and an output of at most
// kMaxSvgRasterPixels pixels and kMaxSvgRasterSide pixels a side
// (lib_utils/image/limits.hpp). Text uses the system's installed fonts.

#include <cstdint>
#include <span>
#include <variant>

#include "lib_utils/error.hpp"
#include "lib_utils/image/dynamic_image.hpp"
#include "lib_utils/image/limits.hpp"

namespace lib_utils::image {

// A document's own size in pixels: its width and height at 96 dots per inch, or its
// view box when it has no absolute size.
struct SvgSize {
    double width = 0.0;
    double height = 0.0;
};

// Output size: the document size times `factor`, rounded up (at least 1 × 1). A factor
// that is not a positive finite number is the error "Failed to create pixmap".
struct SvgScale {
    float factor = 1.0f;
};
// Output size as for drawings: the document size rounded up (at least 1 × 1); when a
// side exceeds `max_side`, s = min(max_side / width, max_side / height) and the size
// becomes width × s by height × s, each truncated; the document is drawn scaled by s.
struct SvgFit {
    std::uint32_t max_side = kMaxDrawingSide;
};
// Output of exactly this size, the document stretched to fill it.
struct SvgExactSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// Output of exactly this size, the document drawn from the top-left corner scaled by
// `factor` on both axes: what passes the edges is cut, what it does not cover stays
// transparent. A factor that is not a positive finite number is the error "Failed to
// create pixmap".
struct SvgScaledCanvas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float factor = 1.0f;
};
using SvgTarget = std::variant<SvgScale, SvgFit, SvgExactSize, SvgScaledCanvas>;

// Colours of the result: straight (the planner's images) or premultiplied by alpha.
enum class SvgAlpha { Straight, Premultiplied };

Result<SvgSize> svg_document_size(std::span<const std::uint8_t> svg);

// Draws the document from its top-left corner into a transparent Rgba8 image.
// Errors: the parser's message, "Failed to create pixmap", the size-limit errors.
Result<DynamicImage> rasterize_svg(std::span<const std::uint8_t> svg, const SvgTarget& target,
                                   SvgAlpha alpha = SvgAlpha::Straight);

}  // namespace lib_utils::image
