#pragma once
// The sizes, colours and font list of an exported SVG document, all derived from one
// base size B (single precision) and the settings:
//   point_size R = point_size_factor · B; g = sign_label_font_size = label_size_factor · B;
//   symbol_stroke_width and label_stroke_width = 0.0625 g; sign_label_height = 1.35 g;
//   face_label_font_size = B; point_label_font_size and point_label_min_width = g;
//   point_label_inset = 0.9 g; point_label_extra_height and point_label_corner_radius
//   = 0.4 g; the three point colours as colour text of the style settings.

#include <string>

#include "lib_settings/settings.hpp"

namespace lib_gui::plan::exporter {

// The font list of texts unless the plan export names the report's own.
inline constexpr std::string_view kDefaultSvgFontFamily =
    "Inter, Noto Sans Arabic, Noto Sans SC, Noto Sans TC, Noto Sans HK, Noto Sans JP, Noto Sans KR, sans-serif";

struct SvgContext {
    std::string font_family = std::string(kDefaultSvgFontFamily);
    std::string color_pp;
    std::string color_dp;
    std::string color_tp;
    lib_settings::settings::Settings settings;
    float base_size = 0.0f;
    float point_size = 0.0f;
    float symbol_stroke_width = 0.0f;
    float sign_label_font_size = 0.0f;
    float sign_label_height = 0.0f;
    float face_label_font_size = 0.0f;
    float point_label_font_size = 0.0f;
    float point_label_min_width = 0.0f;
    float point_label_inset = 0.0f;
    float point_label_extra_height = 0.0f;
    float point_label_corner_radius = 0.0f;
    float label_stroke_width = 0.0f;
};

SvgContext build_svg_context_with_base_size(const lib_settings::settings::Settings& settings, float base_size);

}  // namespace lib_gui::plan::exporter
