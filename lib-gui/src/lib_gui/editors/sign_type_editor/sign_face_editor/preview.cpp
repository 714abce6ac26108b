/*
 * Lays out a sign type's faces in a rectangle, turns pointer and key input into changes of those
 * faces, and builds the list of shapes that shows them. preview_geometry fixes the centre and
 * scale that the other steps share; face_positions derives screen positions from the offsets, and
 * both handle_input and preview_shapes take those positions by face index. They must therefore be
 * computed again after handle_input has moved or removed a face. Offsets and angles are y-up,
 * screen points are y-down, so the sign flips wherever one is converted to the other.
 */
#include "lib_gui/editors/sign_type_editor/sign_face_editor/preview.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/theme.hpp"

namespace lib_gui::editors::sign_type_editor::sign_face_editor {
namespace {

using lib_model::sign::sign_type::FaceConfiguration;

constexpr float kPi = std::numbers::pi_v<float>;
// The height of kBody, from -1.2 to 1.2; preview_geometry derives the scale from it, so the two
// must change together.
constexpr float kGlyphExtent = 2.4f;
constexpr float kRotationStep = 0.0872665f;  // 5°
constexpr float kEpsilon = 1.1920929e-07f;
constexpr std::array<Vec2, 4> kBody{Vec2{-0.4f, -1.2f}, Vec2{0.4f, -1.2f}, Vec2{0.4f, 1.2f}, Vec2{-0.4f, 1.2f}};
// The tip is the middle point, so the triangle points along the glyph's own +x axis, towards the
// body; rotation_towards relies on this.
constexpr std::array<Vec2, 3> kPointer{Vec2{-1.32f, -0.54f}, Vec2{-0.56f, 0.0f}, Vec2{-1.32f, 0.54f}};
constexpr std::array<Vec2, 3> kMirroredPointer{Vec2{1.32f, -0.54f}, Vec2{0.56f, 0.0f}, Vec2{1.32f, 0.54f}};
constexpr Vec2 kLabelAnchor{-1.12f, -1.36f};

float distance(Pos2 a, Pos2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Turns g by the angle, scales it and moves it to `at`. As screen y grows downwards, a positive
// angle turns clockwise to the eye: g = (1, 0) at π/2 lands one size below `at`.
Pos2 transformed(Pos2 at, float angle, float size, Vec2 g) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Pos2{at.x + size * (g.x * c - g.y * s), at.y + size * (g.x * s + g.y * c)};
}

template <std::size_t N>
PathShape polygon(Pos2 at, float angle, float size, const std::array<Vec2, N>& points, GuiColor fill, Stroke stroke) {
    PathShape shape;
    shape.closed = true;
    shape.fill = fill;
    shape.stroke = stroke;
    for (const Vec2& g : points) shape.points.push_back(transformed(at, angle, size, g));
    return shape;
}

// A transparent ink gives a width of zero, so no outline is asked for at all.
Stroke outline(GuiColor ink, float width) { return Stroke{ink == GuiColor::transparent() ? 0.0f : width, ink}; }

void centred_text(Context& ctx, std::vector<Shape>& out, Pos2 centre, float size, const std::string& text,
                  GuiColor colour) {
    if (text.empty()) return;
    const fonts::FontId font{size, fonts::FontFamily::proportional()};
    const Vec2 extent = text_size(ctx, font, text);
    out.push_back(TextShape{Pos2{centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f}, font, text, colour});
}

// One face glyph: body and pointer, then the label.
void face_glyph(Context& ctx, std::vector<Shape>& out, const std::string* label, GuiColor fill, GuiColor ink,
                Pos2 at, float angle, float size) {
    out.push_back(polygon(at, angle, size, kBody, fill, outline(ink, 1.0f)));
    out.push_back(polygon(at, angle, size, kPointer, fill, outline(ink, 1.0f)));
    if (label) centred_text(ctx, out, transformed(at, angle, size, kLabelAnchor), size, *label, ink);
}

// Brings an angle into [-π, π] by whole turns, leaving both ends as they are: 3.5 becomes 3.5 -
// 6.283 = -2.783.
float wrapped(float angle) {
    while (angle > kPi) angle -= 2.0f * kPi;
    while (angle < -kPi) angle += 2.0f * kPi;
    return angle;
}

// Half of the sensitivity window in radians, measured to either side of angle 0: 90° gives π/4.
float half_window(const FingerpostConfig& config) {
    return static_cast<float>(config.sensitivity_deg) * 0.5f * kPi / 180.0f;
}

float tolerance_rad(const FingerpostConfig& config) {
    return static_cast<float>(config.same_direction_tolerance_deg) * kPi / 180.0f;
}

// The sine is subtracted because angles run counter-clockwise while screen y grows downwards: π/2
// is the point straight above c.
Pos2 at_angle(Pos2 c, float radius, float angle) {
    return Pos2{c.x + radius * std::cos(angle), c.y - radius * std::sin(angle)};
}

void fingerpost_drawing(std::vector<Shape>& out, const SignType& type, bool highlighted, const PreviewGeometry& g,
                        GuiColor ink) {
    // Normalised here as well, so the drawing works from a valid configuration even when the type
    // holds none.
    const FingerpostConfig config = type.fingerpost_config.value_or(FingerpostConfig{}).normalized();
    // Radius of the hub; the sectors reach three times as far. At a scale of 27.38 this is about
    // 10.95, and the lower bound of 4 points takes over below a scale of 10.
    const float u = std::max(0.4f * g.scale, 4.0f);
    const float radius = 3.0f * u;
    const Pos2 c = g.centre;
    const GuiColor fill = face_fill(type, highlighted);
    const auto scaled = [](std::uint8_t v) {
        // Takes 255 to 36, about 14 percent. Alpha shrinks by the same factor as the colour
        // channels, as premultiplied values require.
        return static_cast<std::uint8_t>(std::lround(static_cast<double>(v) * 36.0 / 255.0));
    };
    const GuiColor sector_fill = GuiColor::from_premultiplied(scaled(fill.r()), scaled(fill.g()), scaled(fill.b()),
                                                              scaled(fill.a()));
    for (const AngleInterval& wedge : fingerpost_wedges(config)) {
        // Each wedge is a triangle from the centre to two points on the circle, so its outer edge
        // is the straight chord.
        out.push_back(PathShape{{c, at_angle(c, radius, wedge.start), at_angle(c, radius, wedge.end)}, true,
                                sector_fill, Stroke{}});
    }
    const Stroke window_stroke{1.2f, ink};
    // A window below a full turn needs its arc and its two edges at -h and +h; at 360° there are
    // no edges and a plain circle does.
    if (config.sensitivity_deg < 360) {
        const float h = half_window(config);
        std::vector<Pos2> arc = fingerpost_arc_points(c, radius, h);
        if (arc.size() >= 2) out.push_back(PathShape{std::move(arc), false, GuiColor::transparent(), window_stroke});
        out.push_back(LineSegmentShape{c, at_angle(c, radius, -h), window_stroke});
        out.push_back(LineSegmentShape{c, at_angle(c, radius, h), window_stroke});
    } else {
        out.push_back(CircleShape{c, radius, GuiColor::transparent(), window_stroke});
    }
    for (const float angle : fingerpost_boundaries(config)) {
        out.push_back(LineSegmentShape{c, at_angle(c, radius, angle), Stroke{0.9f, ink}});
    }
    // The hub comes after the sectors and lines so that it covers the point where they meet.
    out.push_back(CircleShape{c, u, fill, Stroke{1.2f, ink}});
}

}  // namespace

// Uses the outer corners of the pointer triangle, at about 1.43 units; the body's corners are
// nearer, at about 1.26.
float glyph_radius() { return std::sqrt(1.32f * 1.32f + 0.54f * 0.54f); }

PreviewGeometry preview_geometry(const Rect& rect) {
    const float side = std::min(rect.width(), rect.height());
    // Side divided by 8.4 units: 230 points give a scale of about 27.38 points per unit.
    return PreviewGeometry{rect, rect.center(), side / (std::max(kGlyphExtent, 0.0001f) * 3.5f)};
}

Pos2 face_position(const PreviewGeometry& g, Vec2 offset) {
    return Pos2{g.centre.x + g.scale * offset.x, g.centre.y - g.scale * offset.y};
}

std::vector<Pos2> face_positions(const PreviewGeometry& g, const std::vector<SignTypeFace>& faces) {
    std::vector<Pos2> out;
    out.reserve(faces.size());
    for (const SignTypeFace& face : faces) out.push_back(face_position(g, face.offset));
    return out;
}

Vec2 clamp_offset(Vec2 offset, const Rect& rect, float s) {
    // At 230 points and a scale of 27.38 the margin is about 39.05 points, which leaves offsets of
    // up to (115 - 39.05) / 27.38 = 2.77 units. The scale is a divisor here, so callers have to
    // make sure it is above zero.
    const float margin = std::max(glyph_radius() * s, 1.0f);
    // When the area is smaller than the glyph the limit becomes zero, which pins the face to the
    // centre instead of giving a reversed range.
    const float hx = std::max(0.0f, (rect.width() * 0.5f - margin) / s);
    const float hy = std::max(0.0f, (rect.height() * 0.5f - margin) / s);
    return Vec2{std::min(hx, std::max(-hx, offset.x)), std::min(hy, std::max(-hy, offset.y))};
}

bool clamp_faces_to_rect(std::vector<SignTypeFace>& faces, const Rect& rect, float s) {
    // Written as a negation so that a scale that is not a number is turned away too, before
    // clamp_offset divides by it.
    if (!(s > 0.0f)) return false;
    bool changed = false;
    for (SignTypeFace& face : faces) {
        const Vec2 clamped = clamp_offset(face.offset, rect, s);
        if (!(clamped == face.offset)) {
            face.offset = clamped;
            changed = true;
        }
    }
    return changed;
}

std::optional<std::size_t> pick_face(std::span<const Pos2> positions, Pos2 point, float s) {
    const float reach = glyph_radius() * s * 1.2f;
    std::optional<std::size_t> best;
    float best_distance = 0.0f;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const float d = distance(positions[i], point);
        if (d > reach) continue;
        // The strict comparison keeps the earlier face when two are equally near.
        if (!best || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

float rotation_towards(Pos2 face, Pos2 pointer) {
    // The angle is measured in y-down screen coordinates; negating it below gives the y-up
    // rotation, which preview_shapes negates again when drawing. With the pointer straight below
    // the face, phi is π/2 or 18 steps, and the result is -π/2.
    const float phi = std::atan2(pointer.y - face.y, pointer.x - face.x);
    return -(std::round(phi / kRotationStep) * kRotationStep) + 0.0f;  // never −0
}

bool handle_input(std::optional<std::size_t>& selected_face, FaceDrag& drag, std::vector<SignTypeFace>& faces,
                  const PreviewInput& input, std::span<const Pos2> positions, const PreviewGeometry& g) {
    bool changed = false;
    // Writes the rotation only when it differs from the stored one, so moving the pointer within
    // one 5° step does not count as a change.
    const auto rotate = [&](std::size_t index, Pos2 pointer) {
        const float rotation = rotation_towards(positions[index], pointer);
        if (std::fabs(rotation - faces[index].rot_relative) > kEpsilon) {
            faces[index].rot_relative = rotation;
            changed = true;
        }
    };
    // A drag of a face that is gone (the working copy was replaced under it) is dropped.
    if (const auto* move = drag.get_if<FaceDrag::Move>(); move && move->face_index >= faces.size()) drag = {};
    // Both checks must come before the branches below, which index `faces` with the index kept in
    // the drag.
    if (const auto* turn = drag.get_if<FaceDrag::Rotate>(); turn && turn->face_index >= faces.size()) drag = {};

    if (input.drag_started) {
        if (input.press_origin) {
            // Picks at the point where the button went down, since the pointer may have left the
            // face by the time the drag is recognised.
            const auto picked = pick_face(positions, *input.press_origin, g.scale);
            if (picked && *picked < faces.size()) {
                selected_face = *picked;
                if (input.shift_only) {
                    drag = FaceDrag{FaceDrag::Rotate{*picked}};
                    // Turns the face in the starting frame already; the branch for a running drag
                    // is not reached in this call.
                    rotate(*picked, *input.press_origin);
                } else {
                    drag = FaceDrag{FaceDrag::Move{*picked, faces[*picked].offset, *input.press_origin}};
                }
            } else {
                // A drag that starts on empty ground clears the selection and leaves no drag
                // behind, so later movement changes nothing.
                selected_face.reset();
                drag = {};
            }
        }
    } else if (input.dragged && input.pointer) {
        if (const auto* turn = drag.get_if<FaceDrag::Rotate>()) {
            rotate(turn->face_index, *input.pointer);
        } else if (const auto* move = drag.get_if<FaceDrag::Move>(); move && g.scale > 0.0f) {
            // Measured from the offset and press point saved at the start, not added up frame by
            // frame, so clamping loses no movement: the face follows again once the pointer comes
            // back inside. At a scale of 20, moving 20 points right and 20 up adds (1, 1).
            const Vec2 moved{move->start_offset.x + (input.pointer->x - move->press_origin.x) / g.scale,
                             move->start_offset.y - (input.pointer->y - move->press_origin.y) / g.scale};
            const Vec2 clamped = clamp_offset(moved, g.rect, g.scale);
            if (!(clamped == faces[move->face_index].offset)) {
                faces[move->face_index].offset = clamped;
                changed = true;
            }
        }
    } else if (input.drag_stopped) {
        drag = {};
    }
    // A click on empty ground clears the selection, as pick_face then returns nothing. It runs
    // before the delete step, which therefore acts on the face just clicked.
    if (input.clicked && input.pointer) selected_face = pick_face(positions, *input.pointer, g.scale);
    // At least one face has to remain, so the key does nothing when there is a single face.
    if (input.delete_pressed && selected_face && faces.size() >= 2 && *selected_face < faces.size()) {
        faces.erase(faces.begin() + static_cast<std::ptrdiff_t>(*selected_face));
        selected_face = std::min(*selected_face, faces.size() - 1);
        // The indices behind the erased face have shifted, so a running drag could now refer to a
        // different face.
        drag = {};
        changed = true;
    }
    return changed;
}

PreviewColours preview_colours(const Context& ctx) {
    const Visuals& v = ctx.visuals();
    return PreviewColours{v.extreme_bg_color, v.widgets.noninteractive.bg_stroke.color,
                          v.widgets.noninteractive.fg_stroke.color};
}

GuiColor face_fill(const SignType& type, bool highlighted) {
    const GuiColor colour = GuiColor::from_straight(type.color);
    if (!highlighted) return colour;
    const auto straight = colour.to_rgba_unmultiplied();
    const auto bright = [](std::uint8_t v) {
        // Computed in float and capped before the cast, as the product can exceed a byte: 100
        // gives 150, 200 gives 300 and so 255. Alpha is passed on unchanged.
        return static_cast<std::uint8_t>(std::min(255.0f, static_cast<float>(v) * 1.5f));
    };
    return GuiColor::from_rgba_unmultiplied(bright(straight[0]), bright(straight[1]), bright(straight[2]),
                                            straight[3]);
}

std::vector<AngleInterval> fingerpost_wedges(const FingerpostConfig& config) {
    std::vector<AngleInterval> out;
    const std::uint64_t n = config.sector_count();
    const float half_tolerance = tolerance_rad(config) * 0.5f;
    const bool windowed = config.sensitivity_deg < 360;
    const float h = half_window(config);
    const auto add = [&](float start, float end) {
        if (windowed) {
            start = std::max(start, -h);
            end = std::min(end, h);
        }
        // Cutting to the window can leave start at or past end, for a sector wholly outside it;
        // such an interval is dropped.
        if (end - start > kEpsilon) out.push_back({start, end});
    };
    for (std::uint64_t i = 0; i < n; i += 2) {
        const float theta = config.sector_center_angle_rad(i).value_or(0.0f);
        const float start = wrapped(theta - half_tolerance);
        const float end = wrapped(theta + half_tolerance);
        // Wrapping the two edges apart leaves end below start when the sector crosses ±π. One
        // centred on 180° with a tolerance of 30° runs from 165° to -165° and is added as 165° to
        // 180° and -180° to -165°.
        if (end < start) {
            add(start, kPi);
            add(-kPi, end);
        } else {
            add(start, end);
        }
    }
    return out;
}

std::vector<float> fingerpost_boundaries(const FingerpostConfig& config) {
    std::vector<float> out;
    const std::uint64_t n = config.sector_count();
    const float half_tolerance = tolerance_rad(config) * 0.5f;
    const bool windowed = config.sensitivity_deg < 360;
    const float h = half_window(config);
    for (std::uint64_t i = 0; i < n; ++i) {
        // Takes one edge per sector, the one at its centre plus half the tolerance.
        const float angle = wrapped(config.sector_center_angle_rad(i).value_or(0.0f) + half_tolerance);
        // Boundaries on the window's own edges are skipped as well, because fingerpost_drawing
        // draws those two lines itself.
        if (windowed && !(angle > -h + kEpsilon && angle < h - kEpsilon)) continue;
        out.push_back(angle);
    }
    // Wrapping can put later sectors at negative angles, so the loop's order is not ascending.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Pos2> fingerpost_arc_points(Pos2 centre, float radius, float half) {
    std::vector<Pos2> out;
    out.reserve(65);
    // 65 points make 64 equal steps: k = 0 is -half, k = 32 is angle 0 and k = 64 is +half.
    for (int k = 0; k <= 64; ++k) {
        out.push_back(at_angle(centre, radius, -half + static_cast<float>(k) * (2.0f * half / 64.0f)));
    }
    return out;
}

std::vector<Shape> preview_shapes(Context& ctx, const SignType& type, std::optional<std::size_t> selected_face,
                                  const PreviewGeometry& g, std::span<const Pos2> positions,
                                  const PreviewColours& colours) {
    std::vector<Shape> out;
    const Rect& rect = g.rect;
    const Pos2 c = g.centre;
    const float s = g.scale;
    const GuiColor ink = colours.ink;
    const auto ink_rgb = ink.to_rgba_unmultiplied();
    const GuiColor grid = GuiColor::from_rgba_unmultiplied(ink_rgb[0], ink_rgb[1], ink_rgb[2], 90);

    out.push_back(RectShape{rect, 2.0f, colours.background, Stroke{}});
    out.push_back(RectShape{Rect{rect.min + Vec2{0.5f, 0.5f}, rect.max - Vec2{0.5f, 0.5f}}, 2.0f,
                            GuiColor::transparent(), Stroke{1.0f, colours.border}});
    // 2.4 × 1.75 = 4.2 units to each side, which is half of the shorter side of the area; the
    // square stands apart from the frame only when the area is not square.
    const float half_side = kGlyphExtent * 1.75f * s;
    out.push_back(RectShape{Rect{Pos2{c.x - half_side, c.y - half_side}, Pos2{c.x + half_side, c.y + half_side}},
                            0.0f, GuiColor::transparent(), Stroke{1.0f, colours.border}});
    out.push_back(LineSegmentShape{Pos2{c.x - 6.0f, c.y}, Pos2{c.x + 6.0f, c.y}, Stroke{1.0f, ink}});
    out.push_back(LineSegmentShape{Pos2{c.x, c.y - 6.0f}, Pos2{c.x, c.y + 6.0f}, Stroke{1.0f, ink}});

    // The grid divides by the scale, so an area without size gets none.
    if (s > 0.0f) {
        const float w = rect.width() * 0.5f / s;
        const float h = rect.height() * 0.5f / s;
        // Lines stand half a unit apart, hence the factor 2: a half width of 4.2 units gives i
        // from -9 to 9. The outermost lines can fall outside the area and rely on the caller's
        // clipping.
        for (int i = static_cast<int>(std::floor(-2.0f * w)); i <= static_cast<int>(std::ceil(2.0f * w)); ++i) {
            const float x = c.x + static_cast<float>(i) * 0.5f * s;
            out.push_back(LineSegmentShape{Pos2{x, rect.min.y}, Pos2{x, rect.max.y},
                                           i == 0 ? Stroke{1.2f, ink} : Stroke{0.8f, grid}});
        }
        for (int j = static_cast<int>(std::floor(-2.0f * h)); j <= static_cast<int>(std::ceil(2.0f * h)); ++j) {
            const float y = c.y - static_cast<float>(j) * 0.5f * s;
            out.push_back(LineSegmentShape{Pos2{rect.min.x, y}, Pos2{rect.max.x, y},
                                           j == 0 ? Stroke{1.2f, ink} : Stroke{0.8f, grid}});
        }
        const float b = std::max(0.4f * s, 8.0f);
        const float k = std::max(0.2f * s, 4.0f);
        const float xr = rect.max.x;
        const float yt = rect.min.y;
        out.push_back(PathShape{{Pos2{xr, c.y}, Pos2{xr - b, c.y - k / 2.0f}, Pos2{xr - b, c.y + k / 2.0f}}, true, ink,
                                Stroke{}});
        out.push_back(PathShape{{Pos2{c.x, yt}, Pos2{c.x - k / 2.0f, yt + b}, Pos2{c.x + k / 2.0f, yt + b}}, true, ink,
                                Stroke{}});
        // The letter size follows the scale between 8 and 14 points; a scale of 27.38 gives about
        // 10.95.
        const fonts::FontId axis_font{std::min(14.0f, std::max(8.0f, 0.4f * s)), fonts::FontFamily::proportional()};
        const Vec2 x_size = text_size(ctx, axis_font, "X");
        out.push_back(TextShape{Pos2{xr - b, c.y - k - x_size.y}, axis_font, "X", ink});
        const Vec2 y_size = text_size(ctx, axis_font, "Y");
        out.push_back(TextShape{Pos2{c.x + k, yt + k - y_size.y * 0.5f}, axis_font, "Y", ink});
    }

    switch (type.face_configuration) {
        case FaceConfiguration::SingleSided:
            // Drawn at the centre without turn or label, whatever the face's offset, rotation and
            // name are.
            face_glyph(ctx, out, nullptr, face_fill(type, selected_face == std::optional<std::size_t>(0)), ink, c, 0.0f,
                       s);
            break;
        case FaceConfiguration::DoubleSidedFlat: {
            // Both sides share one body, so a selection of either side highlights the whole glyph.
            const GuiColor fill = face_fill(type, selected_face.has_value());
            out.push_back(polygon(c, 0.0f, s, kBody, fill, outline(ink, 1.0f)));
            out.push_back(polygon(c, 0.0f, s, kPointer, fill, outline(ink, 1.0f)));
            out.push_back(polygon(c, 0.0f, s, kMirroredPointer, fill, outline(ink, 1.0f)));
            if (!type.faces.empty()) {
                centred_text(ctx, out, Pos2{c.x - 1.12f * s, c.y - 1.36f * s}, s, type.faces[0].face_name, ink);
            }
            if (type.faces.size() > 1) {
                // The second label is the first one's position mirrored through the centre, beside
                // the mirrored pointer.
                centred_text(ctx, out, Pos2{c.x + 1.12f * s, c.y + 1.36f * s}, s, type.faces[1].face_name, ink);
            }
            break;
        }
        case FaceConfiguration::MultiSided:
            for (std::size_t i = 0; i < type.faces.size() && i < positions.size(); ++i) {
                // An empty selection equals no index, so nothing is highlighted then. The rotation
                // is negated because transformed turns clockwise on screen.
                face_glyph(ctx, out, &type.faces[i].face_name, face_fill(type, selected_face == i), ink, positions[i],
                           -type.faces[i].rot_relative, s);
            }
            break;
        case FaceConfiguration::FingerPost:
            fingerpost_drawing(out, type, selected_face.has_value(), g, ink);
            break;
    }
    return out;
}

}  // namespace lib_gui::editors::sign_type_editor::sign_face_editor
