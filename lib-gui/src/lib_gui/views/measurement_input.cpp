#include "lib_gui/widgets/measurement_input.hpp"

#include "lib_gui/i18n/i18n.hpp"
#include "lib_gui/widgets/numeric_input.hpp"
#include "lib_i18n/formatting.hpp"

namespace lib_gui::widgets {

std::string_view unit_suffix(WalkingDistanceUnit unit) {
    return unit == WalkingDistanceUnit::Metres ? " m" : " ft";
}

std::string_view unit_suffix(SignDimensionUnit unit) {
    return unit == SignDimensionUnit::Millimetres ? " mm" : " in";
}

Response MeasurementInput::ui(Context& ctx) const {
    const auto formatter = i18n::context(ctx).formatter();
    const auto [format, suffix] = std::visit(
        [&](auto u) {
            return std::pair{std::make_shared<const lib_i18n::numeric::NumericFormat>(
                                 lib_model::project_presentation::numeric_format(u, formatter, decimals)),
                             std::string(unit_suffix(u))};
        },
        unit);
    return NumericInput{.id = id, .value = value, .format = format, .prefix = prefix,
                        .suffix = show_unit_suffix ? suffix : std::string(), .speed = speed, .min = min, .max = max}
        .ui(ctx);
}

}  // namespace lib_gui::widgets
