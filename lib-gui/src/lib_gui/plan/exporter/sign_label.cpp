/*
 * Draws a sign as a turned use of its type's symbol with upright face names, and its code as a
 * badge beside it. sign_badge_rect fixes the badge's place and size, and add_sign_label draws into
 * whatever rectangle it is given, deriving strip and corners from its height. The two share the
 * strip proportion of 0.67 of the height, so a change to one needs the same change in the other.
 */
#include "lib_gui/plan/exporter/sign_label.hpp"

#include <cmath>

#include <fmt/format.h>

namespace lib_gui::plan::exporter {
namespace {

constexpr std::string_view kBadgeInkColor = "#282828ff";
constexpr std::string_view kBadgeBoxColor = "#fafafaff";

// Called twice for each badge, once for the fill and once for the outline, so both have identical
// corners.
SvgElement badge_box(const BadgeRect& rect, float radius, float stroke_width, std::string_view fill,
                     std::string_view stroke) {
    SvgElement box = SvgElement::element("rect");
    box.set("x", rect.x0).set("y", rect.y0).set("rx", radius);
    box.set("width", rect.x1 - rect.x0).set("height", rect.y1 - rect.y0);
    box.set("fill", std::string(fill)).set("stroke", std::string(stroke)).set("stroke-width", stroke_width);
    return box;
}

}  // namespace

float sign_badge_distance_factor(lib_model::sign::sign_type::FaceConfiguration configuration) {
    using lib_model::sign::sign_type::FaceConfiguration;
    switch (configuration) {
        case FaceConfiguration::SingleSided:
        case FaceConfiguration::DoubleSidedFlat: return 2.3f;
        case FaceConfiguration::MultiSided: return 4.0f;
        case FaceConfiguration::FingerPost: return 3.0f;
    }
    // Reached only by a value outside the enum, which gets the distance of flat signs.
    return 2.3f;
}

BadgeRect sign_badge_rect(lib_geometry::Pos2 sign, lib_geometry::Vec2 label_rayon, std::size_t code_chars,
                          lib_model::sign::sign_type::FaceConfiguration configuration, const SvgContext& ctx) {
    const float g = ctx.sign_label_font_size;
    const float h = ctx.sign_label_height;
    const float n = static_cast<float>(code_chars);
    // The terms are the estimated text width, the margin and the strip. With g = 10, H = 13.5 and
    // three characters this is 15 + 9 + 9.045 = 33.045.
    const float w = 0.5f * n * g + 0.9f * g + 0.67f * h;
    const float d = sign_badge_distance_factor(configuration) * ctx.base_size;
    BadgeRect rect;
    // Half the badge is added to the distance, so d is the gap to its near edge: for direction (1,
    // 0) and d = 23, x0 is sign.x + 23. A zero direction centres the badge on the sign.
    rect.x0 = sign.x + (w / 2.0f + d) * label_rayon.x - w / 2.0f;
    rect.y0 = sign.y + (h / 2.0f + d) * label_rayon.y - h / 2.0f;
    rect.x1 = rect.x0 + w;
    rect.y1 = rect.y0 + h;
    return rect;
}

void add_sign_label(std::vector<SvgElement>& children, const BadgeRect& rect, std::string_view text,
                    std::string_view color, std::string_view font_family, lib_geometry::Pos2 anchor,
                    float font_size) {
    const float x0 = rect.x0, y0 = rect.y0, x1 = rect.x1, y1 = rect.y1;
    const float h = y1 - y0;
    const float cx = (x0 + x1) * 0.5f;
    const float cy = (y0 + y1) * 0.5f;
    const float t = 0.67f * h;
    // The cap keeps the corner within the left half of the strip, so the strip's path cannot fold
    // over itself. At the usual height of 1.35 font sizes, half the strip is about 0.45 of the
    // font size and the 0.4 applies.
    const float r = std::fmin(0.4f * font_size, 0.5f * t);
    const float w = 0.0625f * font_size;

    SvgElement leader = SvgElement::element("path");
    leader.set("d", SvgPathData().move_to(anchor.x, anchor.y).line_to(cx, cy).text());
    leader.set("stroke", std::string(kBadgeInkColor)).set("stroke-width", w);
    children.push_back(std::move(leader));

    children.push_back(badge_box(rect, r, w, kBadgeBoxColor, "none"));

    SvgElement strip = SvgElement::element("path");
    SvgPathData strip_data;
    // Runs clockwise from the end of the top left corner: along the top, down the divider side,
    // back along the bottom, then up the left side with an arc at each corner. The arcs use the
    // box's own radius, so the colour does not stick out of its corners.
    strip_data.move_to(x0 + r, y0)
        .line_to(x0 + t, y0)
        .line_to(x0 + t, y1)
        .line_to(x0 + r, y1)
        .arc_to(r, r, x0, y1 - r)
        .line_to(x0, y0 + r)
        .arc_to(r, r, x0 + r, y0)
        .close();
    strip.set("d", strip_data.text()).set("fill", std::string(color));
    children.push_back(std::move(strip));

    SvgElement divider = SvgElement::element("path");
    divider.set("d", SvgPathData().move_to(x0 + t, y0).line_to(x0 + t, y1).text());
    divider.set("stroke", std::string(kBadgeInkColor)).set("stroke-width", w);
    children.push_back(std::move(divider));

    // The outline is drawn after the strip and divider, which would otherwise cover its inner
    // half.
    children.push_back(badge_box(rect, r, w, "none", kBadgeInkColor));

    SvgElement label = SvgElement::element("text");
    label.content = std::string(text);
    // The strip takes t from the left, so the middle of the remaining space lies t/2 right of the
    // badge's centre. The y value is a baseline, hence the shift down.
    label.set("x", cx + 0.5f * t).set("y", cy + 0.25f * h).set("font-size", font_size);
    label.set("text-anchor", "middle").set("font-family", std::string(font_family));
    label.set("fill", std::string(kBadgeInkColor));
    children.push_back(std::move(label));
}

void add_sign_placement(std::vector<SvgElement>& children, std::string_view symbol_id, lib_geometry::Pos2 sign,
                        float rotation, std::span<const LabelSpec> face_names, std::string_view color,
                        const SvgContext& ctx) {
    SvgElement use = SvgElement::element("use");
    use.set("href", fmt::format("#{}", symbol_id)).set("x", sign.x).set("y", sign.y);
    // SVG angles are in degrees and turn clockwise with y down, so the factor converts from
    // radians and flips the sense: a rotation of 1.5708 becomes about -90.
    use.set("transform", fmt::format("rotate({},{},{})", svg_number(rotation * -57.29578f), svg_number(sign.x),
                                     svg_number(sign.y)));
    children.push_back(std::move(use));
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    for (const LabelSpec& face : face_names) {
        SvgElement name = SvgElement::element("text");
        name.content = face.text;
        // Applies the same turn to the offset alone, so the name moves with its face but is not
        // tilted. At a quarter turn (c = 0, s = 1) the offset (10, 0) becomes (0, -10), above the
        // sign.
        name.set("x", face.x * c + face.y * s + sign.x).set("y", face.y * c - face.x * s + sign.y);
        name.set("font-size", ctx.face_label_font_size).set("text-anchor", "middle");
        name.set("dominant-baseline", "middle").set("font-family", ctx.font_family).set("fill", std::string(color));
        children.push_back(std::move(name));
    }
}

}  // namespace lib_gui::plan::exporter
