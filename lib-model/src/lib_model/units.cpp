/*
 * Answers questions about a length unit from two constant tables, one of names and one of numbers
 * and texts, both indexed by the enum's value. Conversions of vectors and rectangles go component
 * by component through the scalar one, which passes through metres. The JSON reader and writer
 * share the name table, so what is written can be matched again on reading.
 */
#include "lib_model/units.hpp"

#include <cmath>

#include "lib_utils/json.hpp"

namespace lib_model::units {

namespace json = lib_utils::json;

namespace {

struct UnitRow {
    float meters_per_unit;
    float default_width;
    float default_height;
    std::uint8_t width;
    std::uint8_t decimals;
    std::string_view suffix;
    lib_i18n::MessageId display_name;
};

// Entry i belongs to the enumerator of value i, here and in `kRows`, so all three must be
// reordered together.
constexpr std::array<std::string_view, 8> kNames{"Millimeter", "Centimeter", "Meter", "Kilometer",
                                                 "Inch",       "Foot",       "Yard",  "Mile"};

constexpr std::array<UnitRow, 8> kRows{{
    {0.001f, 30000.0f, 20000.0f, 5, 0, " mm", "unit-millimetre"},
    {0.01f, 3000.0f, 2000.0f, 5, 1, " cm", "unit-centimetre"},
    {1.0f, 30.0f, 20.0f, 6, 2, " m", "unit-metre"},
    {1000.0f, 3.0f, 2.0f, 7, 3, " km", "unit-kilometre"},
    {0.0254f, 36.0f, 24.0f, 6, 2, "\"", "unit-inch"},
    {0.3048f, 90.0f, 60.0f, 6, 2, "'", "unit-foot"},
    {0.9144f, 30.0f, 20.0f, 6, 2, " yd", "unit-yard"},
    {1609.34f, 3.0f, 2.0f, 6, 3, " mi", "unit-mile"},
}};

const UnitRow& row(LengthUnit unit) { return kRows[static_cast<std::size_t>(unit)]; }

}  // namespace

std::string_view name(LengthUnit unit) { return kNames[static_cast<std::size_t>(unit)]; }

std::string debug_text(LengthUnit unit) { return std::string(name(unit)); }

float meters_per_unit(LengthUnit unit) { return row(unit).meters_per_unit; }

// One foot to inches is 1 × 0.3048 / 0.0254, about 12. Equal units take the same path, so the
// result can differ from the input in its last bit, and a huge value can overflow to infinity in
// the multiplication.
float convert(float value, LengthUnit from, LengthUnit to) {
    const float meters = value * meters_per_unit(from);
    return meters / meters_per_unit(to);
}

lib_geometry::Vec2 convert(lib_geometry::Vec2 value, LengthUnit from, LengthUnit to) {
    return {convert(value.x, from, to), convert(value.y, from, to)};
}

lib_geometry::Rect rect_from_to(lib_geometry::Rect rect, LengthUnit from, LengthUnit to) {
    const lib_geometry::Pos2 a{convert(rect.min.x, from, to), convert(rect.min.y, from, to)};
    const lib_geometry::Pos2 b{convert(rect.max.x, from, to), convert(rect.max.y, from, to)};
    // fmin/fmax take the other operand where one is not a number.
    return {{std::fmin(a.x, b.x), std::fmin(a.y, b.y)}, {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}};
}

lib_geometry::Vec2 default_level_size(LengthUnit unit) { return {row(unit).default_width, row(unit).default_height}; }

std::string_view suffix(LengthUnit unit) { return row(unit).suffix; }

std::string_view symbol(LengthUnit unit) {
    std::string_view s = row(unit).suffix;
    // " mm" becomes "mm"; the inch and foot marks have no space to drop.
    if (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

std::uint8_t decimals(LengthUnit unit) { return row(unit).decimals; }

lib_i18n::MessageId display_name(LengthUnit unit) { return row(unit).display_name; }

std::string format_value(LengthUnit unit, float value) {
    const UnitRow& r = row(unit);
    std::string text;
    if (std::isnan(value)) {
        // Text is left-aligned by default in fmt, numbers right-aligned, hence the explicit `>`.
        text = fmt::format("{:>{}}", "NaN", r.width);
    } else if (std::isinf(value)) {
        text = fmt::format("{:>{}}", value < 0.0f ? "-inf" : "+inf", r.width);
    } else {
        // The width counts sign and point and is only a minimum: 12345 mm gives the six characters
        // "+12345".
        text = fmt::format("{:+{}.{}f}", value, r.width, r.decimals);
    }
    // Comes on top of a suffix's own space, so metres get two spaces and inches one.
    text += ' ';
    text += r.suffix;
    return text;
}

json::ReadStatus from_json(const json::Value& v, LengthUnit& out) {
    if (!v.is_string() && !v.is_object()) return json::invalid_type(v, "a unit name");
    return json::read_unit_variant(v, kNames, out);
}

void to_json(json::Writer& w, LengthUnit unit) { json::write_unit_variant(w, kNames, unit); }

}  // namespace lib_model::units
