/*
 * Draws a numeric field for a length, and a pair of them for a 2-D vector. The drag speed and the
 * pixel density decide how many decimals are shown, and edits go straight into the caller's float
 * through the reference held by GeometryInput.
 */
#include "lib_gui/views/geometry_input.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <limits>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/widgets/automatic_decimals.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_i18n/formatting.hpp"

namespace lib_gui::views {

using lib_i18n::numeric::NumericFormat;
using lib_model::units::LengthUnit;

Response GeometryInput::ui(Context& ctx) const {
    const unsigned d = widgets::automatic_decimals(speed, ctx.pixels_per_point());
    std::shared_ptr<const NumericFormat> format;
    // The format is made in two steps: first up to d + 2 decimals, then at least d. With d = 2, a
    // value shows between two and four decimals. If the first step yields nothing, format stays
    // null and is passed on like that.
    if (auto wide = NumericFormat::with_formatter(i18n::context(ctx).formatter(), 1.0,
                                                  static_cast<std::uint8_t>(d + 2))) {
        format = std::make_shared<const NumericFormat>(
            NumericFormat::with_min_decimals(*wide, static_cast<std::uint8_t>(d)));
    }
    return widgets::NumericInput{.id = id, .value = value, .format = format, .prefix = prefix,
                                 .suffix = std::string(lib_model::units::suffix(unit)), .speed = speed, .min = min,
                                 .max = max}
        .ui(ctx);
}

// The result is the speed per unit for dragging, and through GeometryInput::ui it also influences
// the number of decimals.
double vector_drag_speed(LengthUnit unit) {
    switch (unit) {
        case LengthUnit::Millimeter:
        case LengthUnit::Centimeter:
        case LengthUnit::Inch:
        case LengthUnit::Foot: return 1000.0;
        case LengthUnit::Meter:
        case LengthUnit::Yard: return 5.0;
        case LengthUnit::Kilometer:
        case LengthUnit::Mile: return 1.0;
    }
    return 1.0;
}

Response ui_vector_input(Context& ctx, lib_geometry::Vec2& value, lib_model::units::LengthUnit unit,
                         std::string_view x_prefix, std::string_view y_prefix) {
    // Taken once, before either field is drawn, so both ids hang off the same base and differ only
    // by their salt.
    const Id base = next_auto_id(ctx);
    const double speed = vector_drag_speed(unit);
    // For floats, lowest() is the most negative finite value; min() would be the smallest positive
    // one and shut out zero and negatives.
    constexpr float kLowest = std::numeric_limits<float>::lowest();
    constexpr float kGreatest = std::numeric_limits<float>::max();
    Response response = GeometryInput{.id = base.with("x"), .value = value.x, .prefix = std::string(x_prefix),
                                      .speed = speed, .min = kLowest, .max = kGreatest, .unit = unit}
                            .ui(ctx);
    ImGui::SameLine();
    // Merging the responses lets the caller examine one result for both fields.
    response |= GeometryInput{.id = base.with("y"), .value = value.y, .prefix = std::string(y_prefix),
                              .speed = speed, .min = kLowest, .max = kGreatest, .unit = unit}
                    .ui(ctx);
    return response;
}

}  // namespace lib_gui::views
