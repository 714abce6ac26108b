/*
 * Builds the reusable SVG shapes of a plan as element trees: three path point marks, a unit-length
 * path segment and one symbol per sign type. Small helpers turn outlines into path data and wrap
 * them as filled paths or circles, and the public functions push those into a symbol's children,
 * where later children paint over earlier ones. Sign types also return their face names as
 * separate labels with offsets, because the symbol itself holds no text. Nothing is kept between
 * calls, so the result depends on the arguments alone.
 */
#include "lib_gui/plan/exporter/svg_symbols.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

namespace lib_gui::plan::exporter {
namespace {

using lib_model::sign::sign_type::FaceConfiguration;

// Negative because a model angle turns the other way from an SVG rotation, whose y axis points
// down: a quarter turn of 1.5708 becomes about -90. It belongs with the negated y offset of
// multi-sided faces; change both or neither.
constexpr float kSymbolDegreesPerRadian = -57.29578f;

// Serves both as an outline corner in units of the base size and as a unit direction of an arrow.
struct OutlinePoint {
    float x;
    float y;
};
constexpr std::array<OutlinePoint, 4> kSignPanelOutline{{{-0.4f, -1.2f}, {0.4f, -1.2f}, {0.4f, 1.2f}, {-0.4f, 1.2f}}};
// The tip points at the panel and stops at -0.56, which leaves 0.16 between it and the panel's
// edge at -0.4 before strokes widen both.
constexpr std::array<OutlinePoint, 3> kSignLeftWedgeOutline{{{-1.32f, -0.54f}, {-0.56f, 0.0f}, {-1.32f, 0.54f}}};
constexpr std::array<OutlinePoint, 3> kSignRightWedgeOutline{{{1.32f, -0.54f}, {1.32f, 0.54f}, {0.56f, 0.0f}}};

// SVG clips a symbol to its viewport by default. These shapes lie around the origin, partly at
// negative coordinates, so without visible overflow they would be cut.
SvgElement symbol_element(std::string id) {
    SvgElement symbol = SvgElement::element("symbol");
    symbol.set("id", std::move(id)).set("overflow", "visible");
    return symbol;
}

// Fill and stroke share one colour, so the shape grows by half the stroke width on every side.
SvgElement filled_path(std::string data, std::string_view color, float stroke_width) {
    SvgElement path = SvgElement::element("path");
    path.set("d", std::move(data)).set("fill", std::string(color)).set("stroke", std::string(color));
    path.set("stroke-width", stroke_width);
    return path;
}

SvgElement filled_circle(float cx, float cy, float r, std::string_view color, float stroke_width) {
    SvgElement circle = SvgElement::element("circle");
    circle.set("cx", cx).set("cy", cy).set("r", r);
    circle.set("fill", std::string(color)).set("stroke", std::string(color)).set("stroke-width", stroke_width);
    return circle;
}

template <std::size_t N>
std::string outline_data(const std::array<OutlinePoint, N>& outline, float b) {
    SvgPathData data;
    for (std::size_t i = 0; i < N; ++i) {
        const float x = outline[i].x * b;
        const float y = outline[i].y * b;
        if (i == 0) {
            data.move_to(x, y);
        } else {
            data.line_to(x, y);
        }
    }
    data.close();
    return data.text();
}

// One finger-post arrow: its shaft from the origin to the tip, then its head.
void append_finger_arrow(SvgElement& symbol, float dx, float dy, float length, float head_length, float head_half_width,
                         std::string_view color, float stroke_width) {
    // (dx, dy) must have length 1, otherwise both the shaft and the head come out at the wrong
    // size.
    const float tx = length * dx;
    const float ty = length * dy;
    SvgElement shaft = SvgElement::element("path");
    shaft.set("d", SvgPathData().move_to(0.0f, 0.0f).line_to(tx, ty).text());
    shaft.set("fill", "none").set("stroke", std::string(color)).set("stroke-width", stroke_width);
    symbol.children.push_back(std::move(shaft));
    // The head's base lies head_length back from the tip, and (-dy, dx) is the direction across
    // the shaft. For direction (1, 0), length 3.5, head 1.2 by 0.8: tip (3.5, 0), base corners
    // (2.3, 0.8) and (2.3, -0.8).
    const float bx = tx - head_length * dx;
    const float by = ty - head_length * dy;
    const float nx = -dy;
    const float ny = dx;
    SvgPathData head;
    head.move_to(tx, ty)
        .line_to(bx + head_half_width * nx, by + head_half_width * ny)
        .line_to(bx - head_half_width * nx, by - head_half_width * ny)
        .close();
    symbol.children.push_back(filled_path(head.text(), color, stroke_width));
}

}  // namespace

// The views point at string literals, so they stay valid for the whole run. A plain path point
// leaves the switch and takes the last return.
std::string_view pathpoint_symbol_id(lib_model::path::PathPointKind kind) {
    switch (kind) {
        case lib_model::path::PathPointKind::DecisionPoint: return "pathpoint_decision";
        case lib_model::path::PathPointKind::TargetPoint: return "pathpoint_target";
        case lib_model::path::PathPointKind::PathPoint: break;
    }
    return "pathpoint_supportive";
}

std::string sign_type_symbol_id(const lib_model::SignTypeKey& key) { return fmt::format("{}", key); }

SvgElement svg_symbol_for_pathpoint(lib_model::path::PathPointKind kind, std::string_view color, float size,
                                    float stroke_width) {
    SvgElement symbol = symbol_element(std::string(pathpoint_symbol_id(kind)));
    const float r = size;
    switch (kind) {
        case lib_model::path::PathPointKind::DecisionPoint: {
            SvgPathData data;
            // Size 5 gives "M0,5 L-5,0 L0,-5 L5,0 z".
            data.move_to(0.0f * r, r).line_to(-r, 0.0f * r).line_to(0.0f * r, -r).line_to(r, 0.0f * r).close();
            symbol.children.push_back(filled_path(data.text(), color, stroke_width));
            break;
        }
        case lib_model::path::PathPointKind::TargetPoint: {
            // Size times the cosine of 45 degrees, so the square's corners lie on the circle of
            // radius r, as the diamond's do.
            const float k = 0.70710677f * r;
            const float nk = -0.70710677f * r;
            SvgPathData data;
            data.move_to(nk, k).line_to(nk, nk).line_to(k, nk).line_to(k, k).close();
            symbol.children.push_back(filled_path(data.text(), color, stroke_width));
            break;
        }
        case lib_model::path::PathPointKind::PathPoint:
            symbol.children.push_back(filled_circle(0.0f, 0.0f, r, color, stroke_width));
            break;
    }
    return symbol;
}

SvgElement svg_symbol_for_pathsegment(std::string_view color, float stroke_width) {
    SvgElement symbol = symbol_element("path_segment");
    SvgElement line = SvgElement::element("path");
    line.set("d", SvgPathData().move_to(0.0f, 0.0f).line_to(1.0f, 0.0f).text());
    line.set("fill", "none").set("stroke", std::string(color)).set("stroke-width", stroke_width);
    // Stretching the unit line to a segment's length would scale its stroke too; this keeps the
    // stroke width as given.
    line.set("vector-effect", "non-scaling-stroke");
    symbol.children.push_back(std::move(line));
    return symbol;
}

SignTypeSymbol svg_symbol_for_sign_type(const lib_model::SignTypeKey& key,
                                        const lib_model::sign::sign_type::SignType& type, float base_size) {
    const float b = base_size;
    const float w = 0.0625f * b;
    const std::string color = svg_color(type.color);
    SignTypeSymbol out{symbol_element(sign_type_symbol_id(key)), {}};
    // Refers into the result, so children pushed below are already part of what is returned.
    SvgElement& symbol = out.symbol;
    switch (type.face_configuration) {
        case FaceConfiguration::SingleSided:
            symbol.children.push_back(filled_path(outline_data(kSignPanelOutline, b), color, w));
            symbol.children.push_back(filled_path(outline_data(kSignLeftWedgeOutline, b), color, w));
            break;
        case FaceConfiguration::DoubleSidedFlat:
            symbol.children.push_back(filled_path(outline_data(kSignPanelOutline, b), color, w));
            symbol.children.push_back(filled_path(outline_data(kSignLeftWedgeOutline, b), color, w));
            symbol.children.push_back(filled_path(outline_data(kSignRightWedgeOutline, b), color, w));
            // A type holding fewer than two faces names only the faces it has.
            if (!type.faces.empty()) out.labels.push_back({type.faces[0].face_name, -1.12f * b, -1.36f * b});
            // The second name sits at the first one's position mirrored through the origin;
            // further faces get no label.
            if (type.faces.size() > 1) out.labels.push_back({type.faces[1].face_name, 1.12f * b, 1.36f * b});
            break;
        case FaceConfiguration::MultiSided:
            for (const auto& face : type.faces) {
                const float tx = face.offset.x * b;
                // Model y points up, symbol y down.
                const float ty = -face.offset.y * b;
                const float theta = face.rot_relative;
                // SVG applies the rightmost transform first: the face turns about its own origin,
                // then moves to its offset. Panel and wedge share the text and so stay together.
                const std::string transform =
                    fmt::format("translate({},{}), rotate({})", svg_number(tx), svg_number(ty),
                                svg_number(theta * kSymbolDegreesPerRadian));
                SvgElement panel = filled_path(outline_data(kSignPanelOutline, b), color, w);
                panel.set("transform", transform);
                SvgElement wedge = filled_path(outline_data(kSignLeftWedgeOutline, b), color, w);
                wedge.set("transform", transform);
                symbol.children.push_back(std::move(panel));
                symbol.children.push_back(std::move(wedge));
                const float lx = -1.12f * b;
                const float ly = -1.36f * b;
                const float c = std::cos(theta);
                const float s = std::sin(theta);
                // Repeats that transform by hand, since labels are placed outside the symbol. With
                // b = 1, no offset and a quarter turn, (-1.12, -1.36) lands at about (-1.36,
                // 1.12).
                out.labels.push_back({face.face_name, tx + lx * c + ly * s, ty + ly * c - lx * s});
            }
            // Pushed last so that it covers the panels where they meet; a type without faces shows
            // this circle alone.
            symbol.children.push_back(filled_circle(0.0f * b, 0.0f * b, 0.4f * b, color, w));
            break;
        case FaceConfiguration::FingerPost: {
            symbol.children.push_back(filled_circle(0.0f * b, 0.0f * b, 0.8f * b, color, w));
            const float length = 2.5f * b;
            const float right_length = 3.5f * b;
            // The minimums keep heads visible at small base sizes: b = 1 gives 1.2 by 0.8, b = 2
            // gives 1.8 by 1.
            const float head_length = std::max(0.9f * b, 1.2f);
            const float head_half_width = std::max(0.5f * b, 0.8f);
            constexpr float kDiagonal = 0.70710677f;
            constexpr std::array<OutlinePoint, 4> kDirections{
                {{kDiagonal, -kDiagonal}, {-kDiagonal, -kDiagonal}, {-kDiagonal, kDiagonal}, {kDiagonal, kDiagonal}}};
            for (const OutlinePoint& d : kDirections) {
                append_finger_arrow(symbol, d.x, d.y, length, head_length, head_half_width, color, w);
            }
            append_finger_arrow(symbol, 1.0f, 0.0f, right_length, head_length, head_half_width, color, w);
            break;
        }
    }
    return out;
}

}  // namespace lib_gui::plan::exporter
