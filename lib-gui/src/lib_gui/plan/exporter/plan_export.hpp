#pragma once
// The plan of one level as a self-contained SVG document (reports, location plans, the
// PDF of plan_files.hpp): the level's drawing underneath, then the layers the options
// choose: sign type and point symbols, segments, association lines, signs with face
// names and code badges, points with their labels. Texts come from the report text
// context (the options', else one made for the project's output language and
// formatting locale) and are checked against the report fonts.
//
// Document coordinates: with the bounds X0, Y0, X1, Y1 (the model's bounding rectangle
// of the level united with its `ms_rect`) and the scale s (1 without drawing; for a
// drawing of w × h pixels or document units, min(w / rect width, h / rect height)),
// a model point (x, y) lies at (x·s + ox, oy − y·s), ox = (W·s)/2 − ((X0 + X1)/2)·s,
// oy = ((Y0 + Y1)/2)·s + (H·s)/2; the view box is 0 0 W·s H·s. Arithmetic is single
// precision throughout. Bounds or a scale of zero extent, or values that are not
// finite numbers, end the export with an error: no document holds "NaN".
//
// A vector drawing is cleaned first (lib_utils/image/svg_drawing_cleanup.hpp, ids
// prefixed "ovx-drawing-") and nested as an "svg" element sized to the drawing's
// rectangle; a raster drawing becomes an "image" with a PNG "data:" address. The plan
// nests at most 256 elements deep, which the XML readers of common viewers and
// browsers take: a deeper drawing is brought within that depth where it draws the same
// (svg_drawing_depth.hpp), else it goes in as its picture, drawn at most 8000 pixels a
// side.
//
// The caller's thread; the model read lock is held from the start and the settings
// read lock (taken second) from the sizes on, both until the document's element tree
// is made (plan_document.hpp); the text is written from the tree after. Several
// threads may export at once.

#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "lib_gui/plan/render_context.hpp"
#include "lib_i18n/context.hpp"
#include "lib_model/keys.hpp"
#include "lib_settings/report_export.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::plan::exporter {

struct PlanExportOptions {
    std::shared_ptr<const lib_i18n::ReportContext> report_context;
    lib_settings::report_export::ReportExportSettings settings;
    // The creation date of a PDF (plan_files.hpp); none: the time it is made.
    std::optional<std::time_t> created{};
};

// What a plan is made of: the level and the project's shared model and settings.
struct PlanSource {
    lib_model::LevelKey level;
    plan::ModelHandle model;
    plan::SettingsHandle settings;
};

// The id prefix of a vector drawing's own ids inside a plan.
inline constexpr std::string_view kDrawingIdPrefix = "ovx-drawing-";

// Errors: the report context's, "level not found", the report font errors, "the
// drawing of level {code} cannot be read, import it again: {the drawing's reading or
// clean-up error}", "failed to write image to buffer", the
// segment and point look-ups', a target label's, "Unknown" text look-up's, and "the
// plan of level {code} has no extent: bounds {…}" / "… scale {…}".
[[nodiscard]] lib_utils::Result<std::string> export_to_svg_string_with_options(const PlanSource& source,
                                                                               const PlanExportOptions& options);

}  // namespace lib_gui::plan::exporter
