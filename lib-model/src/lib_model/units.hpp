#pragma once
// Length units of measurement space.
//
// Every length in a project's measurement space is a 32-bit float in one
// project-wide `LengthUnit`. A length v is converted from unit a to unit b as
// (v × meters_per_unit(a)) / meters_per_unit(b) in float, multiplying first, so
// that equal inputs give bit-identical results everywhere (`convert`).
//
// Stored form: the variant name as a JSON string ("Meter"), or {"Meter": null}.
// Unknown names fail with "unknown variant `X`, expected one of `Millimeter`, ...";
// values of another JSON type with "invalid type: ..., expected a unit name".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "lib_geometry/types.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::units {

enum class LengthUnit : std::uint8_t {
    Millimeter,
    Centimeter,
    Meter,
    Kilometer,
    Inch,
    Foot,
    Yard,
    Mile,
};

// The eight units in declaration order (the order in which choices list them).
inline constexpr std::array<LengthUnit, 8> kLengthUnits{
    LengthUnit::Millimeter, LengthUnit::Centimeter, LengthUnit::Meter, LengthUnit::Kilometer,
    LengthUnit::Inch,       LengthUnit::Foot,       LengthUnit::Yard,  LengthUnit::Mile,
};

// The variant name, which is also the stored name and the debug form ("Millimeter", ...).
std::string_view name(LengthUnit unit);
std::string debug_text(LengthUnit unit);

// Metres per unit as the nearest 32-bit float (the mile is 1609.34 m, not 1609.344).
float meters_per_unit(LengthUnit unit);

// (value × meters_per_unit(from)) / meters_per_unit(to), in float.
float convert(float value, LengthUnit from, LengthUnit to);
// Both components converted with `convert`.
lib_geometry::Vec2 convert(lib_geometry::Vec2 value, LengthUnit from, LengthUnit to);

// Both corners converted component by component, then normalised: min is the
// component-wise minimum, max the maximum (a NaN component yields to the other).
lib_geometry::Rect rect_from_to(lib_geometry::Rect rect, LengthUnit from, LengthUnit to);

// The size (x = width, y = height) of a new level in this unit: 30 × 20 metres,
// 90 × 60 feet, 3 × 2 kilometres, ...
lib_geometry::Vec2 default_level_size(LengthUnit unit);

// The suffix `format_value` appends after its space: " mm", " cm", " m", " km",
// "\"", "'", " yd", " mi".
std::string_view suffix(LengthUnit unit);
// The suffix without its spaces: "mm", "cm", "m", "km", "\"", "'", "yd", "mi".
std::string_view symbol(LengthUnit unit);
// Fraction digits of the unit's value text: 0, 1, 2, 3, 2, 2, 2, 3.
std::uint8_t decimals(LengthUnit unit);

// The catalogue message of the unit's name ("unit-millimetre", ...).
lib_i18n::MessageId display_name(LengthUnit unit);

// The value with its sign in fixed-point with the unit's decimals, right-aligned to
// the unit's width (5, 5, 6, 7, 6, 6, 6, 6 characters at least), then a space and the
// suffix: Meter, 3.5 -> "  +3.50  m";
// Inch, 12 -> "+12.00 \"". NaN is written "NaN", infinities "+inf" and "-inf".
std::string format_value(LengthUnit unit, float value);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, LengthUnit& out);
void to_json(lib_utils::json::Writer& w, LengthUnit unit);

}  // namespace lib_model::units

template <>
struct fmt::formatter<lib_model::units::LengthUnit> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(lib_model::units::LengthUnit unit, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::units::name(unit));
    }
};
