#pragma once
// Rasterising SVG documents (drawings, icons) into 8-bit RGBA images, with librsvg
// and cairo underneath.
//
// SVG documents are untrusted: they are parsed with no base location, so references
// to other files or URLs never resolve (only inline data: images do), at most
// kMaxSvgBytes of text (a gzip-compressed document is inflated with that cap counted as
// it comes), within the planner's own limits first (svg_reading.hpp: entity expansion,
// nesting and the texts shown), then with the XML parser's safety limits on or, for a
// document they refuse, lifted (deep drawings from CAD programs are read), and
// an output of at most kMaxSvgRasterPixels pixels and kMaxSvgRasterSide pixels a
// side (lib_utils/image/limits.hpp). Text uses the system's installed fonts.

#include <cstddef>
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

// Where a document comes from (see `SvgBands::author`).
enum class SvgAuthor { Outside, Planner };

// Colours of the result: straight (the planner's images) or premultiplied by alpha.
enum class SvgAlpha { Straight, Premultiplied };

// Drawing on several threads: the output is cut into horizontal bands of whole rows,
// drawn by at most `threads` workers (the caller's thread among them, at most
// kSvgMaxBandThreads), a few bands a worker. Each worker draws from its own reading of
// the document (a read document never leaves its thread) straight into its bands' rows
// of the result, the drawing moved up by the band's first row. With `fonts`, every
// worker lays text out in that export font set (as an ExportFontScope on its thread
// would); without, in the system's fonts.
class ExportFontSet;
struct SvgBands {
    std::size_t threads = 1;
    const ExportFontSet* fonts = nullptr;
    // Who wrote the document. Outside documents (drawings) pass the planner's own caps
    // on their texts before librsvg reads them; a document the planner wrote itself
    // from the model (a selection copied as an image) holds only the model's own texts,
    // escaped and without entities, as many as the selection holds.
    SvgAuthor author = SvgAuthor::Outside;
};
inline constexpr std::size_t kSvgMaxBandThreads = 8;
inline constexpr std::size_t kSvgBandsPerThread = 2;
inline constexpr std::uint32_t kSvgMinBandRows = 64;

Result<SvgSize> svg_document_size(std::span<const std::uint8_t> svg);

// Draws the document from its top-left corner into a transparent Rgba8 image.
// Errors: the parser's message, "Failed to create pixmap", the size-limit errors.
Result<DynamicImage> rasterize_svg(std::span<const std::uint8_t> svg, const SvgTarget& target,
                                   SvgAlpha alpha = SvgAlpha::Straight);

// The same image as `rasterize_svg`, drawn in bands (see `SvgBands`); the same errors.
Result<DynamicImage> rasterize_svg_in_bands(std::span<const std::uint8_t> svg, const SvgTarget& target,
                                            SvgAlpha alpha, const SvgBands& bands);

}  // namespace lib_utils::image
