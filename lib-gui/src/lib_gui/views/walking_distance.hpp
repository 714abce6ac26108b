#pragma once
// A walking distance as the planner shows it. Routes and messages hold their distances
// in the project's geometry unit (`Model::length_unit`); a reader sees them in the
// project's walking-distance unit (`presentation.walking_distance_unit`, metres or
// feet), in the regional number format, with the unit's symbol after the number:
// "12.5m" and "41.0ft" in the sign inspector, "13 m" and "41 ft" on the plan's
// inspection labels. Every place that shows a walking distance formats it here.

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

// How the symbol follows the number.
enum class DistanceSymbolSpacing : std::uint8_t {
    Joined,      // "12.5m": the inspector's columns
    WithBlank,   // "13 m": the plan's labels
};

struct WalkingDistanceFormat {
    WalkingDistanceUnit unit = WalkingDistanceUnit::Metres;
    lib_model::units::LengthUnit geometry_unit = lib_model::units::LengthUnit::Meter;
    std::shared_ptr<const lib_i18n::formatting::RegionalFormatter> formatter;  // none: plain decimals
    std::uint8_t decimals = 1;
    DistanceSymbolSpacing spacing = DistanceSymbolSpacing::Joined;
};

// The project's units (read under the caller's read lock) with `formatter`.
[[nodiscard]] WalkingDistanceFormat walking_distance_format(
    const lib_model::model::Model& model, std::shared_ptr<const lib_i18n::formatting::RegionalFormatter> formatter,
    std::uint8_t decimals, DistanceSymbolSpacing spacing);

// "m" or "ft".
[[nodiscard]] std::string_view walking_distance_symbol(WalkingDistanceUnit unit);

// `distance` (in the geometry unit) in metres, shown in the walking unit with the
// format's decimals (the plain decimal form when the regional one fails), then the
// symbol: 12.5 metres in a feet project with one decimal is "41.0ft".
[[nodiscard]] std::string walking_distance_text(float distance, const WalkingDistanceFormat& format);

}  // namespace lib_gui::views
