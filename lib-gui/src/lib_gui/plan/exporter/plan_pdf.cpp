/*
 * Paints a finished plan document onto one PDF page of the document's size: the level's drawing
 * first, then the element tree above it, then the page is written out as bytes. An element that
 * cannot be drawn ends the work before anything is written.
 */
#include "lib_gui/plan/exporter/plan_pdf.hpp"

#include <algorithm>

#include "lib_gui/plan/exporter/pdf_drawing.hpp"
#include "lib_utils/image/pdf_page.hpp"

namespace lib_gui::plan::exporter {

lib_utils::Result<lib_utils::Bytes> draw_plan_pdf(const PlanDocument& document,
                                                 const lib_utils::image::ExportFontSet& fonts,
                                                 std::optional<std::time_t> created) {
    lib_utils::image::PdfPage page(document.width, document.height);
    if (document.drawing) {
        const PlanDrawingFrame& f = document.drawing->frame;
        const lib_utils::image::PdfRect frame{f.x, f.y, f.width, f.height};
        // A raster takes precedence over a vector; with neither, the page starts with the layers.
        if (document.drawing->raster) {
            page.draw_image(document.drawing->raster, frame);
        } else if (document.drawing->vector) {
            // Nested as the SVG nests it: the drawing's own root, sized to the drawing,
            // at the frame's corner, cut to the frame and to that root's viewport.
            const auto& vector = *document.drawing->vector;
            // The detour through float keeps the single precision of the plan's other sizes.
            const double width = static_cast<float>(vector.size.width);
            const double height = static_cast<float>(vector.size.height);
            const lib_utils::image::PdfRect viewport{f.x, f.y, width, height};
            // A frame of 100 × 80 with a drawing of 120 × 60 is cut to 100 × 60.
            const lib_utils::image::PdfRect clip{f.x, f.y, std::min<double>(f.width, width),
                                                 std::min<double>(f.height, height)};
            page.draw_svg(vector.text, viewport, clip);
        }
    }
    if (auto drawn = draw_svg_children(document.root, document.language, page); !drawn) {
        return std::unexpected(drawn.error());
    }
    return lib_utils::image::write_pdf_page(page, fonts, created);
}

}  // namespace lib_gui::plan::exporter
