/*
 * Builds a sign's drawable as a list of shapes. The connector to the decision point goes in first,
 * in screen coordinates; the symbol and label are then built around the origin and moved to the
 * sign's position together. The face configuration picks between panels, built by `symbol_shapes`,
 * and a finger post made of arrow arms. Colour and halos are worked out once at the start and
 * shared by the later steps, and list order decides what covers what.
 */
#include "lib_gui/plan/painter/sign_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "lib_gui/plan/painter/plan_colors.hpp"
#include "lib_gui/plan/painter/plan_labels.hpp"

namespace lib_gui::plan::painter {

using lib_geometry::Pos2;
using lib_geometry::Vec2;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::SignCategory;
using lib_settings::project::SignFaceTypeFlags;

namespace {

// Maps local sign units to the screen by turning, scaling and shifting. With s = 10, a quarter
// turn and offset (0, 0), the corner (0.4, -1.2) lands at (12, 4).
struct Frame {
    Pos2 offset;
    float s;
    float cos_t;
    float sin_t;
    Pos2 at(float u, float v) const { return {offset.x + s * (u * cos_t - v * sin_t), offset.y + s * (u * sin_t + v * cos_t)}; }
};

// The halo strokes of a face's polygons, one pass per stroke over every polygon.
void polygon_outlines(std::initializer_list<const std::vector<Pos2>*> outlines,
                      const std::optional<std::array<Stroke, 3>>& halos, std::vector<Shape>& out) {
    if (!halos) return;
    for (const Stroke& stroke : *halos) {
        const Stroke used = stroke.is_empty() ? Stroke{} : stroke;
        // The points are copied here, because the callers still move the same vectors into their
        // filled shapes afterwards. An empty stroke still adds its shape, with a default stroke.
        for (const std::vector<Pos2>* points : outlines) out.push_back(PathShape{*points, true, GuiColor::transparent(), used});
    }
}

void centred_text(Context* ctx, std::string_view text, Pos2 centre, float size, GuiColor color, std::vector<Shape>& out) {
    LabelContent content = layout_plan_text(ctx, fonts::FontFamily::proportional(), text, size, 1.0e9f, color);
    // The shift takes the laid-out block to start at the origin: a block of 20 × 10 centred on
    // (50, 30) moves by (40, 25).
    const Vec2 shift{centre.x - content.size.x * 0.5f, centre.y - content.size.y * 0.5f};
    for (Shape& shape : content.shapes) {
        translate(shape, shift);
        out.push_back(std::move(shape));
    }
}

void arrow_arm(Vec2 direction, float length, float head_length, float half_width, GuiColor color,
               std::vector<Shape>& out) {
    // The direction need not have unit length; it is normalised so that `length` alone sets the
    // reach, and a zero direction falls back to +x instead of dividing by zero.
    const float n = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    const Vec2 d = n > 0.0f ? Vec2{direction.x / n, direction.y / n} : Vec2{1.0f, 0.0f};
    const Pos2 tip{d.x * length, d.y * length};
    out.push_back(LineSegmentShape{Pos2{0.0f, 0.0f}, tip, Stroke{0.75f, color}});
    // The head lies within the arm's length, its base drawn back from the tip. `side` is the
    // direction turned by a quarter, so the head is 2 × `half_width` wide at its base.
    const Pos2 base{tip.x - d.x * head_length, tip.y - d.y * head_length};
    const Vec2 side{-d.y * half_width, d.x * half_width};
    out.push_back(PathShape{{tip, base + side, base - side}, true, color, Stroke{}});
}

}  // namespace

float label_distance_factor(FaceConfiguration configuration) {
    return configuration == FaceConfiguration::SingleSided || configuration == FaceConfiguration::DoubleSidedFlat ? 1.8f
                                                                                                                 : 3.0f;
}

GuiColor display_color(const lib_model::sign::sign_type::SignType& type, bool highlighted) {
    const GuiColor color = GuiColor::from_straight(type.color);
    // A fully transparent colour is returned as it is, since brightening could not make it
    // visible.
    if (!highlighted || color.a() == 0) return color;
    // Scaling works on straight channels, because premultiplied ones are already reduced by the
    // alpha, which itself stays unchanged.
    const auto straight = color.to_rgba_unmultiplied();
    const auto up = [](std::uint8_t c) {
        // The limit is applied as an int before narrowing to a byte, so 200 becomes 300 and then
        // 255 instead of wrapping; 101 gives 151.5, cut to 151.
        return static_cast<std::uint8_t>(std::min(static_cast<int>(static_cast<float>(c) * 1.5f), 255));
    };
    if (color.a() == 255) return GuiColor::from_rgb(up(straight[0]), up(straight[1]), up(straight[2]));
    return GuiColor::from_rgba_unmultiplied(up(straight[0]), up(straight[1]), up(straight[2]), color.a());
}

Pos2 symbol_shapes(SignFaceShape kind, Context* ctx, std::optional<std::string_view> first_face_name,
                   std::optional<std::string_view> second_face_name, GuiColor color,
                   const std::optional<std::array<Stroke, 3>>& halos, Pos2 offset, float rotation, float size,
                   std::vector<Shape>& out) {
    const Frame f{offset, size, std::cos(rotation), std::sin(rotation)};
    // Each polygon is built once and handed to its filled shape at its last use.
    std::vector<Pos2> panel{f.at(-0.4f, -1.2f), f.at(0.4f, -1.2f), f.at(0.4f, 1.2f), f.at(-0.4f, 1.2f)};
    // The wedge's tip faces the panel and stops at u = -0.56, leaving a gap of 0.16 units to the
    // panel's edge at -0.4.
    std::vector<Pos2> wedge{f.at(-1.32f, -0.54f), f.at(-0.56f, 0.0f), f.at(-1.32f, 0.54f)};
    if (kind == SignFaceShape::SingleSided) {
        // Outlines must come before the fills: they lie beneath them, and the fills move the point
        // vectors away.
        polygon_outlines({&panel, &wedge}, halos, out);
        out.push_back(PathShape{std::move(panel), true, color, Stroke{}});
        out.push_back(PathShape{std::move(wedge), true, color, Stroke{}});
        if (first_face_name) centred_text(ctx, *first_face_name, f.at(-1.12f, -1.36f), size, color, out);
        return offset;
    }
    // Mirrors the first wedge, with the corners reordered so that its winding still matches the
    // other two polygons; a plain mirror would reverse it.
    std::vector<Pos2> second{f.at(1.32f, -0.54f), f.at(1.32f, 0.54f), f.at(0.56f, 0.0f)};
    polygon_outlines({&panel, &wedge, &second}, halos, out);
    if (first_face_name) centred_text(ctx, *first_face_name, f.at(-1.12f, -1.36f), size, color, out);
    out.push_back(PathShape{std::move(panel), true, color, Stroke{}});
    out.push_back(PathShape{std::move(wedge), true, color, Stroke{}});
    if (second_face_name) centred_text(ctx, *second_face_name, f.at(1.12f, 1.36f), size, color, out);
    out.push_back(PathShape{std::move(second), true, color, Stroke{}});
    return offset;
}

Pos2 sign_shapes(Context* ctx, const lib_settings::settings::Settings& settings,
                 const lib_model::sign::sign_type::SignType& type, bool highlighted, std::string_view label,
                 std::optional<Vec2> label_direction, float b, Pos2 position, float rotation, Pos2 decision_point,
                 std::vector<Shape>& out) {
    const GuiColor c = display_color(type, highlighted);
    std::optional<std::array<Stroke, 3>> halos;
    if (highlighted) {
        // The floor keeps halos visible when zoomed out: a base size of 2 gives 0.75 instead of
        // 0.5, while 10 gives 2.5.
        halos = selection_strokes(std::max(0.25f * b, 0.75f));
        for (const Stroke& stroke : *halos) out.push_back(LineSegmentShape{position, decision_point, stroke});
    }
    out.push_back(LineSegmentShape{position, decision_point, Stroke{0.75f, c}});

    // Marks where the shapes built around the origin begin. The connector before this index is
    // already in screen coordinates and must not be moved again.
    const std::size_t first = out.size();
    const Pos2 origin{0.0f, 0.0f};
    Pos2 last_face = origin;
    const float cos_t = std::cos(rotation);
    const float sin_t = std::sin(rotation);
    switch (type.face_configuration) {
        case FaceConfiguration::DoubleSidedFlat: {
            // A type of this configuration has two faces; one with fewer draws the
            // names it has.
            const auto name = [&](std::size_t i) -> std::optional<std::string_view> {
                if (i < type.faces.size()) return std::string_view(type.faces[i].face_name);
                return std::nullopt;
            };
            last_face = symbol_shapes(SignFaceShape::DoubleSided, ctx, name(0), name(1), c, halos, origin, rotation, b, out);
            break;
        }
        case FaceConfiguration::MultiSided: {
            for (const auto& face : type.faces) {
                // The face offset's y axis is flipped for the screen before turning: with no
                // rotation and b = 10, an offset of (0, 1) lands at (0, -10), above the sign. The
                // relative rotation is subtracted below for the same reason.
                const Pos2 at{b * (face.offset.x * cos_t + face.offset.y * sin_t),
                              b * (face.offset.x * sin_t - face.offset.y * cos_t)};
                // Each face overwrites `last_face`, which matters for the returned anchor only
                // when the type has a single face.
                last_face = symbol_shapes(SignFaceShape::SingleSided, ctx, std::string_view(face.face_name), std::nullopt,
                                          c, halos, at, rotation - face.rot_relative, b, out);
            }
            // Added after the panels so that the disc covers them where they meet. A type without
            // faces still shows this disc.
            out.push_back(CircleShape{origin, 0.4f * b, c, Stroke{0.75f, c}});
            break;
        }
        case FaceConfiguration::FingerPost: {
            out.push_back(CircleShape{origin, 0.8f * b, c, Stroke{0.75f, c}});
            const float e = 0.8f * b;
            // Lower limits keep the heads readable at small sizes: b = 10 gives a head 7.2 long
            // and 4 in half width, while b = 1 gives 1.2 and 0.8.
            const float head = std::max(0.9f * e, 1.2f);
            const float half = std::max(0.5f * e, 0.8f);
            const auto turned = [&](float u, float v) { return Vec2{u * cos_t - v * sin_t, u * sin_t + v * cos_t}; };
            // The diagonal directions have length √2, which `arrow_arm` normalises, so these four
            // arms reach 2 b and the forward arm 2.8 b.
            for (const Vec2 d : {turned(1, -1), turned(-1, -1), turned(-1, 1), turned(1, 1)}) {
                arrow_arm(d, 2.0f * b, head, half, c, out);
            }
            arrow_arm(turned(1, 0), 2.8f * b, head, half, c, out);
            break;
        }
        case FaceConfiguration::SingleSided:
        default:
            last_face = symbol_shapes(SignFaceShape::SingleSided, ctx, std::nullopt, std::nullopt, c, halos, origin,
                                      rotation, b, out);
            break;
    }

    // Categories other than direction and identification follow the navigation switch.
    SignFaceTypeFlags flag = SignFaceTypeFlags::NAVIGATION;
    if (type.category == SignCategory::Direction) flag = SignFaceTypeFlags::DIRECTION;
    if (type.category == SignCategory::Identification) flag = SignFaceTypeFlags::IDENTIFICATION;
    // Highlighting shows the label whatever the settings say, but an empty label adds nothing.
    if (!label.empty() && (highlighted || settings.project.show_sf_labels.contains(flag))) {
        const float k = label_distance_factor(type.face_configuration);
        // The direction is scaled as given, neither normalised nor turned with the sign. Without
        // one the label goes down and right: a flat type with b = 10 uses (18, 18).
        const Vec2 offset = label_direction ? Vec2{k * b * label_direction->x, k * b * label_direction->y}
                                            : Vec2{k * b, k * b};
        styled_shapes(ctx, label, GuiColor::from_rgb(40, 40, 40), GuiColor::from_straight(type.color), out, offset.x,
                      offset.y, settings.project.label_size_factor * b);
    }
    // Moves symbol and label in one pass, which is why the label offset above is relative to the
    // sign.
    for (std::size_t i = first; i < out.size(); ++i) translate(out[i], Vec2{position.x, position.y});
    // With fewer than two faces the anchor follows the panel. `last_face` is still the origin for
    // symbols without a face offset, so those return the sign's position.
    if (type.faces.size() < 2) return Pos2{position.x + last_face.x, position.y + last_face.y};
    return position;
}

}  // namespace lib_gui::plan::painter
