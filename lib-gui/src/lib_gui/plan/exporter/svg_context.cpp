/*
 * Derives every size of an SVG document from one base size and the project's factors, so drawings
 * with different base sizes keep their proportions. The font list is left at its default.
 */
#include "lib_gui/plan/exporter/svg_context.hpp"

#include "lib_gui/plan/exporter/svg_document.hpp"

namespace lib_gui::plan::exporter {

SvgContext build_svg_context_with_base_size(const lib_settings::settings::Settings& settings, float base_size) {
    SvgContext ctx;
    ctx.color_pp = svg_color(settings.style.color_pp);
    ctx.color_dp = svg_color(settings.style.color_dp);
    ctx.color_tp = svg_color(settings.style.color_tp);
    // A full copy, so the context does not depend on the caller's settings afterwards.
    ctx.settings = settings;
    const float b = base_size;
    // With a factor of 0.8 and B = 10, g is 8, strokes are 0.5 and badges 10.8 high.
    const float g = settings.project.label_size_factor * b;
    ctx.base_size = b;
    ctx.point_size = settings.project.point_size_factor * b;
    ctx.symbol_stroke_width = 0.0625f * g;
    ctx.sign_label_font_size = g;
    ctx.sign_label_height = 1.35f * g;
    ctx.face_label_font_size = b;
    ctx.point_label_font_size = g;
    ctx.point_label_min_width = g;
    ctx.point_label_inset = 0.9f * g;
    ctx.point_label_extra_height = 0.4f * g;
    ctx.point_label_corner_radius = 0.4f * g;
    ctx.label_stroke_width = 0.0625f * g;
    return ctx;
}

}  // namespace lib_gui::plan::exporter
