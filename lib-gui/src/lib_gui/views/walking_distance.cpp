/*
 * Turns a distance in the model's geometry unit into a short text with a unit symbol, passing
 * through metres so that any geometry unit can be paired with any walking unit.
 */
#include "lib_gui/views/walking_distance.hpp"

#include <fmt/format.h>

#include "lib_i18n/numeric.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::views {

WalkingDistanceFormat walking_distance_format(const lib_model::model::Model& model,
                                              std::shared_ptr<const lib_i18n::formatting::RegionalFormatter> formatter) {
    return WalkingDistanceFormat{model.presentation.walking_distance_unit, model.length_unit, std::move(formatter)};
}

std::string_view walking_distance_symbol(WalkingDistanceUnit unit) {
    return unit == WalkingDistanceUnit::Feet ? "ft" : "m";
}

std::string walking_distance_text(float distance, const WalkingDistanceFormat& format) {
    const double metres =
        static_cast<double>(distance) * static_cast<double>(lib_model::units::meters_per_unit(format.geometry_unit));
    const double per_unit = lib_model::project_presentation::scale(format.unit);
    std::string number;
    if (format.formatter) {
        const auto shown =
            lib_model::project_presentation::numeric_format(format.unit, format.formatter, kWalkingDistanceDecimals);
        // Takes metres, since `shown` is built for the walking unit and converts by itself; a
        // failure leaves `number` empty.
        if (auto text = shown.display(metres)) number = std::move(*text);
    }
    // Serves both a missing formatter and a failed one. For 12.5 metres shown in feet, 12.5 /
    // 0.3048 is about 41.01, printed as 41.0.
    if (number.empty()) number = fmt::format("{:.{}f}", metres / per_unit, kWalkingDistanceDecimals);
    return fmt::format("{}{}", number, walking_distance_symbol(format.unit));
}

}  // namespace lib_gui::views
