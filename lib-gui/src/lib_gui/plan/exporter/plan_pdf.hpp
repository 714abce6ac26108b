#pragma once
// A level's plan as a one-page PDF, drawn straight from its element tree
// (plan_document.hpp, pdf_drawing.hpp) onto a cairo PDF page (lib_utils/image/pdf_page.hpp)
// rather than written as SVG and read again: the page measures the view box in points,
// the level's drawing lies underneath (a picture fitted into its frame, or the vector
// drawing nested in it), then the plan's shapes and texts in document order, texts in
// the export font set (plan_files.hpp).

#include <ctime>
#include <optional>

#include "lib_gui/plan/exporter/plan_document.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"

namespace lib_utils::image {
class ExportFontSet;
}

namespace lib_gui::plan::exporter {

// Errors: the tree's (pdf_drawing.hpp), the vector drawing's reading, and " librsvg
// conversion error {description}" when drawing or writing the page fails.
// `created` is the file's creation date (now when not given).
[[nodiscard]] lib_utils::Result<lib_utils::Bytes> draw_plan_pdf(const PlanDocument& document,
                                                               const lib_utils::image::ExportFontSet& fonts,
                                                               std::optional<std::time_t> created = std::nullopt);

}  // namespace lib_gui::plan::exporter
