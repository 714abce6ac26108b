#pragma once
// The plan of one level before it is written (plan_export.hpp describes it): its element
// tree, view box and language, made once and then written as SVG text or drawn as a PDF
// page (plan_pdf.hpp). For the PDF the level's drawing stays out of the tree and is
// handed beside it, ready to draw: the picture itself (no PNG is made of it), or the
// cleaned vector drawing with the rectangle it is nested in.

#include <memory>
#include <optional>
#include <string>

#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/svg_document.hpp"
#include "lib_utils/image/dynamic_image.hpp"
#include "lib_utils/image/svg_drawing_cleanup.hpp"

namespace lib_gui::plan::exporter {

enum class PlanDrawingPlace : std::uint8_t {
    InDocument,  // an "image" or nested "svg" element, the first child of the root
    Beside,      // `PlanDocument::drawing`
};

// Where the drawing goes on the plan: the level rectangle's corners mapped.
struct PlanDrawingFrame {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct PlanDrawingBeside {
    PlanDrawingFrame frame;
    std::shared_ptr<const lib_utils::image::DynamicImage> raster;
    std::optional<lib_utils::image::CleanedSvgDrawing> vector;
};

struct PlanDocument {
    SvgElement root;
    float width = 0.0f;   // the view box
    float height = 0.0f;
    std::string language;
    std::optional<PlanDrawingBeside> drawing;  // with PlanDrawingPlace::Beside
};

// The errors of `export_to_svg_string_with_options`; with the drawing beside, a raster
// drawing is not encoded, so "failed to write image to buffer" does not arise.
[[nodiscard]] lib_utils::Result<PlanDocument> build_plan_document(const PlanSource& source,
                                                                  const PlanExportOptions& options,
                                                                  PlanDrawingPlace drawing_place);

}  // namespace lib_gui::plan::exporter
