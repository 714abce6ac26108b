/*
 * Builds the plan of one level as an element tree and writes that tree as SVG text. The drawing is
 * prepared first because its size sets the scale of the document; the extent and the mapping from
 * model to document coordinates follow from that scale. The drawing then goes into the root or
 * beside it, and the plan's layers are appended last. Each step that can fail hands its error up,
 * so no partly built plan leaves this code.
 */
#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/plan_document.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "lib_gui/plan/exporter/plan_layers.hpp"
#include "lib_gui/plan/exporter/point_label.hpp"
#include "lib_gui/plan/exporter/sign_label.hpp"
#include "lib_gui/plan/exporter/svg_context.hpp"
#include "lib_gui/plan/exporter/svg_document.hpp"
#include "lib_gui/plan/exporter/svg_symbols.hpp"
#include "lib_gui/plan/painter/point_shapes.hpp"
#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_gui/views/destination_display.hpp"
#include "lib_gui/views/export_fonts.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/base64.hpp"
#include "lib_utils/image/png_encode.hpp"
#include "lib_utils/image/svg_drawing_cleanup.hpp"
#include "lib_utils/image/svg_raster.hpp"

namespace lib_gui::plan::exporter {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_model::model::Model;
using lib_model::path::PathPointKind;

// Minimum and maximum where a comparison with NaN keeps the first operand.
float plan_first_min(float a, float b) { return b < a ? b : a; }
// With a NaN in b the comparison is false and a comes back; a NaN in a comes back as well.
float plan_first_max(float a, float b) { return b > a ? b : a; }

// Loaded on the first call and kept until the program ends, so the reference stays valid and later
// calls load nothing.
const lib_i18n::Catalogues& plan_catalogues() {
    static const lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    return catalogues;
}

// A context given in the options wins over the model's output language and formatting locale,
// which are read only without one.
lib_utils::Result<std::shared_ptr<const lib_i18n::ReportContext>> plan_report_context(const PlanExportOptions& options,
                                                                                     const Model& model) {
    if (options.report_context) return options.report_context;
    auto made = plan_catalogues().report_with_locale(model.presentation.output_language,
                                                     model.presentation.output_formatting_locale);
    if (!made) return std::unexpected(made.error().to_error());
    return std::make_shared<const lib_i18n::ReportContext>(std::move(*made));
}

// NaN and infinity fail the first test, zero and negative sizes the second.
bool plan_size_is_sound(float v) { return std::isfinite(v) && v > 0.0f; }

// The plan nests at most this many elements deep: the XML readers of many viewers,
// converters and browsers refuse deeper documents. The plan's root and the nested "svg"
// element hold the drawing's own root.
constexpr std::size_t kMaxPlanDepth = 256;
// 256 - 2 = 254 levels, counted from the drawing's own root.
constexpr std::size_t kMaxPlanDrawingDepth = kMaxPlanDepth - 2;

// A drawing the export cannot read names its level, so that the planner knows which
// drawing to import again.
lib_utils::Error unreadable_drawing(const lib_model::level::levels::Level& level, const lib_utils::Error& error) {
    return lib_utils::Error{
        fmt::format("the drawing of level {} cannot be read, import it again: {}", level.code, error.message)};
}

// The level's drawing ready to go under the plan, and the scale it sets.
struct PlanDrawing {
    // Document units per model unit; stays 1 for a level without a drawing, so the document then
    // has the model's own size.
    float scale = 1.0f;
    // Takes precedence over `vector` in plan_drawing_element when both are set.
    std::shared_ptr<const lib_utils::image::DynamicImage> raster;
    std::optional<lib_utils::image::CleanedSvgDrawing> vector;
};

// The scale is the smaller of the two ratios of drawing size to level size. A picture of 2000 by
// 1000 pixels on a level of 20 by 12.5 gives 100 and 80, so 80 is taken.
lib_utils::Result<PlanDrawing> prepare_plan_drawing(const lib_model::level::levels::Level& level) {
    PlanDrawing out;
    if (!level.drawing) return out;
    const float rw = level.ms_rect.width();
    const float rh = level.ms_rect.height();
    const auto& image = level.drawing->image;
    if (const auto* raster = image.get_if<lib_model::level::drawing::DynImage>()) {
        out.raster = raster->image;
        out.scale = plan_first_min(static_cast<float>(out.raster->width) / rw,
                                   static_cast<float>(out.raster->height) / rh);
    } else if (const auto* svg = image.get_if<lib_model::level::drawing::Svg>()) {
        const auto bytes = lib_utils::as_span(svg->svg);
        // The drawing's texts, read within the limits of every drawing read, before
        // anything else reads it.
        const auto unreadable = [&level](const lib_utils::Error& error) { return unreadable_drawing(level, error); };
        if (auto checked = views::validate_drawing(bytes, unreadable); !checked) {
            return std::unexpected(checked.error());
        }
        // The result may still be deeper than the limit passed here; fit_vector_drawing_into_plan
        // deals with that when the drawing goes into the document.
        auto cleaned = lib_utils::image::clean_svg_drawing(bytes, kDrawingIdPrefix, kMaxPlanDrawingDepth);
        if (!cleaned) return std::unexpected(unreadable_drawing(level, cleaned.error()));
        out.scale = plan_first_min(static_cast<float>(cleaned->size.width) / rw,
                                   static_cast<float>(cleaned->size.height) / rh);
        out.vector = std::move(*cleaned);
    }
    return out;
}

// A vector drawing nested deeper than the plan can hold, even once brought within its
// depth as far as it draws the same, goes into the plan as its picture: as large as
// the drawing shows on screen.
lib_utils::Status fit_vector_drawing_into_plan(PlanDrawing& drawing) {
    // A depth of exactly 254 still fits and stays a vector.
    if (!drawing.vector || drawing.vector->depth <= kMaxPlanDrawingDepth) return lib_utils::ok();
    const std::string& text = drawing.vector->text;
    // The picture is made from the cleaned text, not from the level's stored bytes.
    auto picture = lib_utils::image::rasterize_svg(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), lib_utils::image::SvgFit{});
    if (!picture) return std::unexpected(picture.error());
    // The vector is left in place; setting the raster is enough, as plan_drawing_element looks at
    // it first.
    drawing.raster = std::make_shared<const lib_utils::image::DynamicImage>(std::move(*picture));
    return lib_utils::ok();
}

// Mapping can swap which corner is smaller on an axis, so the frame is put in order again; its
// width and height would otherwise come out negative.
PlanDrawingFrame plan_drawing_frame(const Rect& ms_rect, const PlanMapping& mapping) {
    const Pos2 a = mapping.map(ms_rect.min);
    const Pos2 b = mapping.map(ms_rect.max);
    const float x = std::min(a.x, b.x);
    const float y = std::min(a.y, b.y);
    return {x, y, std::max(a.x, b.x) - x, std::max(a.y, b.y) - y};
}

// Needs the raster or the vector to be set. The raster is embedded as a PNG data URI, so the
// document refers to no outside file.
lib_utils::Result<SvgElement> plan_drawing_element(const PlanDrawing& drawing, const PlanDrawingFrame& frame) {
    const float x = frame.x;
    const float y = frame.y;
    const float width = frame.width;
    const float height = frame.height;
    if (drawing.raster) {
        auto png = lib_utils::image::encode_png(*drawing.raster);
        if (!png) return lib_utils::fail("failed to write image to buffer");
        SvgElement image = SvgElement::element("image");
        image.set("x", x).set("y", y).set("width", width).set("height", height);
        image.set("href", "data:image/png;base64," + lib_utils::base64_encode(*png));
        return image;
    }
    SvgElement nested = SvgElement::element("svg");
    nested.set("xmlns", "http://www.w3.org/2000/svg").set("x", x).set("y", y).set("width", width);
    nested.set("height", height);
    // The view box has the same size as the element, so one unit inside equals one unit of the
    // plan and the nesting only moves and clips the drawing.
    nested.set("viewBox", fmt::format("0 0 {} {}", svg_number(width), svg_number(height)));
    nested.children.push_back(SvgElement::verbatim(drawing.vector->text));
    return nested;
}

}  // namespace

lib_utils::Result<PlanDocument> build_plan_document(const PlanSource& source, const PlanExportOptions& options,
                                                   PlanDrawingPlace drawing_place) {
    // `model` and `level` refer to what this guard gives access to, so it has to live until the
    // layers are appended.
    const auto model_guard = source.model.read();
    const Model& model = *model_guard;

    auto report = plan_report_context(options, model);
    if (!report) return std::unexpected(report.error());
    const lib_i18n::ReportContext& texts = **report;

    const auto* level = model.levels.find(source.level);
    if (level == nullptr) return lib_utils::fail("level not found");

    const Rect bounding = model.bounding_rect(source.level);
    // The plan covers the level's rectangle and whatever of the model lies outside it. The model's
    // bounds come first, so a NaN in them is kept and refused by the extent check below.
    const float x0 = plan_first_min(bounding.min.x, level->ms_rect.min.x);
    const float y0 = plan_first_min(bounding.min.y, level->ms_rect.min.y);
    const float x1 = plan_first_max(bounding.max.x, level->ms_rect.max.x);
    const float y1 = plan_first_max(bounding.max.y, level->ms_rect.max.y);
    const float w = x1 - x0;
    const float h = y1 - y0;
    if (!plan_size_is_sound(w) || !plan_size_is_sound(h) || !std::isfinite(x0) || !std::isfinite(y0)) {
        return lib_utils::fail("the plan of level {} has no extent: bounds {} {} {} {}", level->code, svg_number(x0),
                               svg_number(y0), svg_number(x1), svg_number(y1));
    }

    auto drawing = prepare_plan_drawing(*level);
    if (!drawing) return std::unexpected(drawing.error());
    // Copied out here because the drawing's raster and vector are moved away further down.
    const float s = drawing->scale;
    const float wd = w * s;
    const float hd = h * s;
    PlanMapping mapping;
    mapping.scale = std::min(wd / w, hd / h);
    // The offsets reduce to ox = -x0 * scale and oy = y1 * scale. With x from 2 to 12, y from 0 to
    // 8 and scale 50, ox = 250 - 350 = -100 and oy = 200 + 200 = 400.
    mapping.ox = (w * mapping.scale) / 2.0f - ((x0 + x1) / 2.0f) * mapping.scale;
    mapping.oy = ((y0 + y1) / 2.0f) * mapping.scale + (h * mapping.scale) / 2.0f;
    // Checked again after scaling: a drawing without width gives scale 0, and a product can
    // overflow although both factors are finite.
    if (!plan_size_is_sound(s) || !plan_size_is_sound(wd) || !plan_size_is_sound(hd) ||
        !plan_size_is_sound(mapping.scale) || !std::isfinite(mapping.ox) || !std::isfinite(mapping.oy)) {
        return lib_utils::fail("the plan of level {} has no extent: scale {}", level->code, svg_number(s));
    }

    PlanDocument document;
    document.width = wd;
    document.height = hd;
    document.language = texts.language();
    SvgElement& root = document.root;
    root = SvgElement::element("svg");
    root.set("xmlns", "http://www.w3.org/2000/svg");
    root.set("viewBox", fmt::format("0 0 {} {}", svg_number(wd), svg_number(hd)));
    root.set("xml:lang", texts.language());
    // SVG paints in document order, so the drawing has to be added before the layers or it would
    // cover them.
    if (level->drawing) {
        const PlanDrawingFrame frame = plan_drawing_frame(level->ms_rect, mapping);
        if (drawing_place == PlanDrawingPlace::Beside) {
            document.drawing = PlanDrawingBeside{frame, std::move(drawing->raster), std::move(drawing->vector)};
        } else {
            // Has to run before the element is made, which would otherwise embed the vector at its
            // full depth.
            if (auto fitted = fit_vector_drawing_into_plan(*drawing); !fitted) return std::unexpected(fitted.error());
            auto element = plan_drawing_element(*drawing, frame);
            if (!element) return std::unexpected(element.error());
            root.children.push_back(std::move(*element));
        }
    }

    const auto settings_guard = source.settings.read();
    // Follows the shorter side of the scaled document: 2000 by 1200 with a factor of 0.01 gives
    // 12.
    const float base_size = std::min(wd, hd) * settings_guard->project.base_size_factor;
    SvgContext ctx = build_svg_context_with_base_size(*settings_guard, base_size);
    const auto fallback = lib_gui::views::toolkit_fonts(model.universal_font_order);
    // Set before the layers are appended, as they receive the context with its font stack.
    ctx.font_family = views::family_stack(texts.language(), fallback);

    PlanLayerInput input{model, source.level, options.settings, ctx, mapping, texts};
    auto status = append_plan_layers(root.children, input);
    if (!status) return std::unexpected(status.error());
    return document;
}

// The guards on model and settings are released when build_plan_document returns, so the text is
// written from the finished tree alone.
lib_utils::Result<std::string> export_to_svg_string_with_options(const PlanSource& source,
                                                                 const PlanExportOptions& options) {
    auto document = build_plan_document(source, options, PlanDrawingPlace::InDocument);
    if (!document) return std::unexpected(document.error());
    return write_svg_document(document->root);
}

}  // namespace lib_gui::plan::exporter
