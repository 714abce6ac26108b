#pragma once
// A walking distance as the planner shows it. Routes and messages hold their distances
// in the project's geometry unit (`Model::length_unit`); a reader sees them in the
// project's walking-distance unit (`presentation.walking_distance_unit`, metres or
// feet), in the regional number format with one decimal, the unit's symbol joined to
// the number: "12.6m", "607.2ft". The sign inspector's Distance column, its hover
// explanation and the plan's inspection labels all show this one text, so a message's
// distance reads the same wherever it is shown.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib_model/presentation/project_presentation.hpp"
#include "lib_model/units.hpp"

namespace lib_i18n::formatting {
class RegionalFormatter;
}

namespace lib_model::model {
struct Model;
}

namespace lib_gui::views {

using lib_model::project_presentation::WalkingDistanceUnit;

// The decimals of every shown walking distance: feet take one whatever is asked (the
// walking-distance unit's number format), and metres take as many, so that the two
// units read alike.
inline constexpr std::uint8_t kWalkingDistanceDecimals = 1;

struct WalkingDistanceFormat {
    WalkingDistanceUnit unit = WalkingDistanceUnit::Metres;
    lib_model::units::LengthUnit geometry_unit = lib_model::units::LengthUnit::Meter;
    std::shared_ptr<const lib_i18n::formatting::RegionalFormatter> formatter;  // none: plain decimals
};

// The project's units (read under the caller's read lock) with `formatter`.
[[nodiscard]] WalkingDistanceFormat walking_distance_format(
    const lib_model::model::Model& model, std::shared_ptr<const lib_i18n::formatting::RegionalFormatter> formatter);

// "m" or "ft".
[[nodiscard]] std::string_view walking_distance_symbol(WalkingDistanceUnit unit);

// `distance` (in the geometry unit) in metres, shown in the walking unit with one
// decimal (the plain decimal form when the regional one fails), then the symbol: 12.5
// metres in a feet project is "41.0ft".
[[nodiscard]] std::string walking_distance_text(float distance, const WalkingDistanceFormat& format);

}  // namespace lib_gui::views
