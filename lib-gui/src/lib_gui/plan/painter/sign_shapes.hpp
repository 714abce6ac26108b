#pragma once
// A sign on the plan: its face configuration's symbol turned to the sign's screen
// rotation, a thin connector line to its decision point, halos while highlighted and
// its display code as a label with an accent bar in the type's colour.
//
// Local sign units (u, v) map to the screen as offset + s · R(u, v), R turning by the
// screen rotation θ (y down). A single-sided panel is the rectangle (±0.4, ±1.2) with
// a face wedge on its −u side; a double-sided one has a second wedge on +u. Multi-
// sided types draw one single-sided panel per face at the face's turned offset and a
// centre disc; finger posts a centre disc and five arrow arms.
//
// `sign_shapes` returns the sign's screen anchor: the sign position, or for a type
// with one face the position of that face's panel.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_model/sign/sign_type.hpp"
#include "lib_settings/settings.hpp"

namespace lib_gui::plan::painter {

enum class SignFaceShape : std::uint8_t { SingleSided = 0, DoubleSided = 1 };

// The distance of a sign's label (and inspection labels), in base sizes, by face
// configuration: 1.8 for single- and double-sided flat types, 3.0 otherwise.
float label_distance_factor(lib_model::sign::sign_type::FaceConfiguration configuration);

// The type's colour; brightened (straight red, green, blue × 1.5) when highlighted.
GuiColor display_color(const lib_model::sign::sign_type::SignType& type, bool highlighted);

// Appends the panel symbol; returns `offset`.
lib_geometry::Pos2 symbol_shapes(SignFaceShape kind, Context* ctx, std::optional<std::string_view> first_face_name,
                                 std::optional<std::string_view> second_face_name, GuiColor color,
                                 const std::optional<std::array<Stroke, 3>>& halos, lib_geometry::Pos2 offset,
                                 float rotation, float size, std::vector<Shape>& out);

lib_geometry::Pos2 sign_shapes(Context* ctx, const lib_settings::settings::Settings& settings,
                               const lib_model::sign::sign_type::SignType& type, bool highlighted,
                               std::string_view label, std::optional<lib_geometry::Vec2> label_direction,
                               float base_size, lib_geometry::Pos2 position, float rotation,
                               lib_geometry::Pos2 decision_point, std::vector<Shape>& out);

}  // namespace lib_gui::plan::painter
