#pragma once
// A one-page PDF drawn straight onto a cairo PDF surface: filled and stroked paths,
// texts laid out as librsvg lays out SVG text, raster pictures and nested SVG drawings,
// recorded in painting order and written at once (pdf_page_writer.cpp).
//
// Units: the page measures `width` × `height` points; coordinates are page units with
// y pointing down (as in an SVG document whose view box is the page).
//
// What the page paints is what painting its parts one by one, in order, paints; the
// writer only gathers parts into fewer drawing operations where that cannot show
// (pdf_batches.hpp). Paths follow SVG's painting rules: the non-zero fill rule, butt
// caps, mitre joins with a mitre limit of 4; a fill of a path that encloses no area
// paints nothing. Texts follow librsvg's layout of a "text" element with one line: the
// font family list, size and language handed to Pango (with the export font set, 72
// units per inch, unrounded glyph positions), the white space of the text folded as
// XML's default space handling folds it, the baseline at y, the text's advance
// centred on x or ending there for the middle and end anchors; text stays text with
// its fonts embedded and its characters extractable.
//
// The page holds its parts: paths, texts and drawings are copied in, pictures shared
// (an image is never changed once made).

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/dynamic_image.hpp"
#include "lib_utils/image/svg_pdf.hpp"

namespace lib_utils::image {

// A colour and its opacity (0 to 1; not premultiplied).
struct PdfColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    double alpha = 1.0;
    bool operator==(const PdfColor&) const = default;
};

// How a path is painted: its fill and its stroke, either of which may be absent.
struct PdfPaint {
    std::optional<PdfColor> fill;
    std::optional<PdfColor> stroke;
    double stroke_width = 1.0;
    bool operator==(const PdfPaint&) const = default;
};

enum class PdfTextAnchor : std::uint8_t { Start, Middle, End };

struct PdfText {
    std::string text;  // UTF-8
    double x = 0.0;
    double y = 0.0;
    double font_size = 0.0;
    std::string font_family;  // a list, as "Inter, Noto Sans SC, sans-serif"
    std::string language;     // a language tag, or empty
    PdfTextAnchor anchor = PdfTextAnchor::Start;
    PdfColor color;
};

struct PdfRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

class PdfPage {
public:
    enum class Verb : std::uint8_t { Move, Line, Curve, Close };

    PdfPage(double width, double height) : width_(width), height_(height) {}

    double width() const { return width_; }
    double height() const { return height_; }

    // The path under construction.
    void move_to(double x, double y);
    void line_to(double x, double y);
    void curve_to(double x1, double y1, double x2, double y2, double x3, double y3);
    void close_path();
    // Paints the path under construction and starts the next one.
    void draw_path(const PdfPaint& paint);

    void draw_text(PdfText text);
    // The picture fitted into `rect` as SVG fits an "image" (aspect ratio kept, centred),
    // smoothed when scaled.
    void draw_image(std::shared_ptr<const DynamicImage> image, const PdfRect& rect);
    // An SVG document (read as svg_pdf.hpp reads one) drawn into `viewport` (its view
    // box fitted as the document's root asks), cut to `clip`.
    void draw_svg(std::string document, const PdfRect& viewport, const PdfRect& clip);

    // What the writer reads.
    enum class PartKind : std::uint8_t { Path, Text, Image, Svg };
    struct Part {
        PartKind kind;
        std::uint32_t index;  // into the list of its kind
    };
    struct PathPart {
        std::uint32_t verbs_begin;
        std::uint32_t verbs_end;
        std::uint32_t points_begin;  // in `points` (x, y pairs)
        PdfPaint paint;
    };
    struct ImagePart {
        std::shared_ptr<const DynamicImage> image;
        PdfRect rect;
    };
    struct SvgPart {
        std::string document;
        PdfRect viewport;
        PdfRect clip;
    };
    const std::vector<Part>& parts() const { return parts_; }
    const std::vector<PathPart>& paths() const { return paths_; }
    const std::vector<Verb>& verbs() const { return verbs_; }
    const std::vector<double>& points() const { return points_; }
    const std::vector<PdfText>& texts() const { return texts_; }
    const std::vector<ImagePart>& images() const { return images_; }
    const std::vector<SvgPart>& drawings() const { return drawings_; }

private:
    double width_;
    double height_;
    std::vector<Part> parts_;
    std::vector<PathPart> paths_;
    std::vector<Verb> verbs_;
    std::vector<double> points_;
    std::uint32_t open_verbs_ = 0;   // the path under construction starts here
    std::uint32_t open_points_ = 0;
    std::vector<PdfText> texts_;
    std::vector<ImagePart> images_;
    std::vector<SvgPart> drawings_;
};

// The page as a PDF file (streams compressed, what must be rasterised drawn at 108 dots
// per inch, texts in the export font set), made at `created` (now when not given).
// Errors: a nested drawing's reading and drawing errors, " librsvg conversion error
// {description}" when cairo fails.
[[nodiscard]] Result<Bytes> write_pdf_page(const PdfPage& page, const ExportFontSet& fonts,
                                           std::optional<std::time_t> created = std::nullopt);

}  // namespace lib_utils::image
