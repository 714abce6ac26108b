#pragma once
// The face preview: a 230 × 230 point schematic top view of a sign type's faces on a
// grid of half sign units, where a multi-sided type's faces are picked (click), moved
// (drag), turned towards the pointer in 5° steps (Shift and drag) and deleted (Delete
// or Backspace over the preview).
//
// Geometry: the scale s (points per sign unit) fits 3.5 face glyphs into the smaller
// side, so the standard area spans ±4.2 units; a face at offset (x, y) (y up) stands
// at (cx + s·x, cy − s·y); a face glyph (a 0.8 × 2.4 body with a pointer triangle on
// its left) turned by `rot_relative` is drawn at screen angle −`rot_relative`. Faces
// are kept inside the area by their glyph radius. The decisions below are plain
// functions; `preview_shapes` turns a type into the shapes drawn.

#include <cstddef>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_model/sign/sign_type.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::sign_type_editor::sign_face_editor {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_model::sign::sign_type::FingerpostConfig;
using lib_model::sign::sign_type::SignType;
using lib_model::sign::sign_type::SignTypeFace;

inline constexpr float kPreviewSide = 230.0f;

// The preview drag in progress.
struct FaceDrag {
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Move {
        std::size_t face_index = 0;
        Vec2 start_offset;   // the face's offset when the drag began
        Pos2 press_origin;   // where the button went down
        bool operator==(const Move&) const = default;
    };
    struct Rotate {
        std::size_t face_index = 0;
        bool operator==(const Rotate&) const = default;
    };
    using Kind = std::variant<None, Move, Rotate>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)
    bool operator==(const FaceDrag&) const = default;
};

// The largest distance of the glyph's corners from its centre, √(1.32² + 0.54²).
float glyph_radius();

struct PreviewGeometry {
    Rect rect;
    Pos2 centre;
    float scale = 0.0f;  // points per sign unit
};
PreviewGeometry preview_geometry(const Rect& rect);
Pos2 face_position(const PreviewGeometry& geometry, Vec2 offset);
std::vector<Pos2> face_positions(const PreviewGeometry& geometry, const std::vector<SignTypeFace>& faces);

// The offset kept inside `rect` (by the glyph radius) at scale `s`.
Vec2 clamp_offset(Vec2 offset, const Rect& rect, float s);
// Pulls every face offset inside `rect`; whether one changed.
bool clamp_faces_to_rect(std::vector<SignTypeFace>& faces, const Rect& rect, float s);
// The face nearest `point` within 1.2 glyph radii (the lower index at equal distance).
std::optional<std::size_t> pick_face(std::span<const Pos2> positions, Pos2 point, float s);
// The rotation that points a face at `face` towards `pointer`, in 5° steps.
float rotation_towards(Pos2 face, Pos2 pointer);

// What the pointer and keys did to the preview area in this frame.
struct PreviewInput {
    bool drag_started = false;
    std::optional<Pos2> press_origin;
    bool dragged = false;
    std::optional<Pos2> pointer;
    bool drag_stopped = false;
    bool clicked = false;
    bool shift_only = false;     // Shift without Command or Control
    bool delete_pressed = false; // Delete or Backspace, taken while the pointer was over the area
};

// Selection, move, turn and delete; whether the faces changed. A drag whose face no
// longer exists (the working copy was reloaded meanwhile) is dropped.
bool handle_input(std::optional<std::size_t>& selected_face, FaceDrag& drag, std::vector<SignTypeFace>& faces,
                  const PreviewInput& input, std::span<const Pos2> positions, const PreviewGeometry& geometry);

// The frame colours of the preview, from the style.
struct PreviewColours {
    GuiColor background;
    GuiColor border;
    GuiColor ink;
};
PreviewColours preview_colours(const Context& ctx);

// The sign type's colour; highlighted, its red, green and blue brightened by half.
GuiColor face_fill(const SignType& type, bool highlighted);

// An interval of screen angles (radians, counter-clockwise from +x).
struct AngleInterval {
    float start = 0.0f;
    float end = 0.0f;
    bool operator==(const AngleInterval&) const = default;
};
// The shaded wedges of a fingerpost: every other sector, split where it crosses ±π and
// cut to the sensitivity window.
std::vector<AngleInterval> fingerpost_wedges(const FingerpostConfig& config);
// The sector boundaries drawn, ascending (within the window when it is not whole).
std::vector<float> fingerpost_boundaries(const FingerpostConfig& config);
// The window's arc: 65 points from −half to +half.
std::vector<Pos2> fingerpost_arc_points(Pos2 centre, float radius, float half_window);

// Everything the preview draws, in drawing order (clip to the area when painting).
std::vector<Shape> preview_shapes(Context& ctx, const SignType& type, std::optional<std::size_t> selected_face,
                                  const PreviewGeometry& geometry, std::span<const Pos2> positions,
                                  const PreviewColours& colours);

}  // namespace lib_gui::editors::sign_type_editor::sign_face_editor
