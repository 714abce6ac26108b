#pragma once
// A walking distance or a sign dimension in the project's unit: one numeric field
// with the unit's number format (stored metres or millimetres shown in the unit)
// and, when asked, its suffix. Views layer: the units are the document's
// presentation units; `shown_unit` hands one to the toolkit's number fields.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/widgets/shown_unit.hpp"
#include "lib_model/presentation/project_presentation.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::views {

using lib_model::project_presentation::SignDimensionUnit;
using lib_model::project_presentation::WalkingDistanceUnit;

// " m", " ft"; " mm", " in".
std::string_view unit_suffix(WalkingDistanceUnit unit);
std::string_view unit_suffix(SignDimensionUnit unit);

// The unit as the number fields show it: the presentation's number format of the unit
// and its suffix.
widgets::ShownUnit shown_unit(WalkingDistanceUnit unit);
widgets::ShownUnit shown_unit(SignDimensionUnit unit);

struct MeasurementInput {
    std::string prefix{};  // before the number
    double speed = 1.0;
    Id id;
    float& value;  // metres or millimetres
    float min = 0.0f;
    float max = 0.0f;
    std::uint8_t decimals = 0;
    std::variant<WalkingDistanceUnit, SignDimensionUnit> unit;
    bool show_unit_suffix = true;

    Response ui(Context& ctx) const;
};

}  // namespace lib_gui::views
