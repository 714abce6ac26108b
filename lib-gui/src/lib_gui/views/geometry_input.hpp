#pragma once
// A length in the project's length unit, with as many decimals as one pixel of
// pointer movement needs; and `ui_vector_input`, two of them side by side for a
// 2-D size. Views layer: the unit is the document's `LengthUnit`.

#include <limits>
#include <string>
#include <string_view>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_model/units.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::views {

struct GeometryInput {
    Id id;
    float& value;
    std::string prefix{};
    double speed = 1.0;
    float min = std::numeric_limits<float>::lowest();
    float max = std::numeric_limits<float>::max();
    lib_model::units::LengthUnit unit = lib_model::units::LengthUnit::Meter;

    // Between d and d + 2 decimals, d the automatic decimals of `speed`; the unit's
    // suffix after the number.
    Response ui(Context& ctx) const;
};

// The drag speed of each component of a vector in `unit`: 1000 for millimetres,
// centimetres, inches and feet, 5 for metres and yards, 1 for kilometres and miles.
double vector_drag_speed(lib_model::units::LengthUnit unit);

// Two geometry inputs in a row, x then y, over the whole finite range, with ids
// derived from the layout's next automatic id (salted "x" and "y").
Response ui_vector_input(Context& ctx, lib_geometry::Vec2& value, lib_model::units::LengthUnit unit,
                         std::string_view x_prefix, std::string_view y_prefix);

}  // namespace lib_gui::views
