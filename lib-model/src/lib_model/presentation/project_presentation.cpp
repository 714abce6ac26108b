/*
 * Gives the two display units their names, scales and number formats, and reads and writes the
 * presentation settings as JSON. Both `numeric_format` overloads choose the decimals, take the
 * factor from `scale` and finish in `make_format`. The JSON functions and the debug text of the
 * whole record share one field table, while the units have separate spellings for JSON and for
 * debug text.
 */
#include "lib_model/presentation/project_presentation.hpp"

#include <array>
#include <utility>

#include "lib_utils/fatal.hpp"
#include "lib_utils/stored_debug.hpp"

namespace lib_model::project_presentation {

namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// The JSON spellings, in lower case unlike those of `name`. The JSON helpers get no other link
// between text and enumerator than the position in the array, so the entries must stay in
// enumerator order.
constexpr std::array<std::string_view, 2> kSignDimensionNames{"millimetres", "inches"};
constexpr std::array<std::string_view, 2> kWalkingDistanceNames{"metres", "feet"};

// The single field list behind `from_json`, `to_json` and `debug_text`; a new field added here
// reaches all three. The `auto&` parameters let the same lambda visit a const record when writing
// and a mutable one when reading.
constexpr stored::Record kProjectPresentation{"ProjectPresentation", [](auto& f, auto& p) {
    f("walking_distance_unit", p.walking_distance_unit, stored::kDefault);
    f("sign_dimension_unit", p.sign_dimension_unit, stored::kDefault);
    f("output_language", p.output_language, stored::kDefault);
    f("output_formatting_locale", p.output_formatting_locale, stored::kDefault);
}};

lib_i18n::numeric::NumericFormat make_format(std::shared_ptr<const lib_i18n::RegionalFormatter> formatter,
                                             double scale, std::uint8_t decimals) {
    // All four scales are finite and positive, the only condition the format checks.
    auto format = lib_i18n::numeric::NumericFormat::with_formatter(std::move(formatter), scale, decimals);
    // A refused scale ends in a fatal error instead of reaching the dereference below, so callers
    // get a plain format and have no failure to handle.
    if (!format) lib_utils::fatal_error("valid unit scale");
    return *std::move(format);
}

}  // namespace

std::string_view name(SignDimensionUnit unit) {
    return unit == SignDimensionUnit::Millimetres ? "Millimetres" : "Inches";
}

std::string_view name(WalkingDistanceUnit unit) { return unit == WalkingDistanceUnit::Metres ? "Metres" : "Feet"; }

// Millimetres per unit: 10 inches are 254 mm.
double scale(SignDimensionUnit unit) { return unit == SignDimensionUnit::Millimetres ? 1.0 : 25.4; }

// Metres per unit, a different base from the sign dimensions: 10 feet are 3.048 m.
double scale(WalkingDistanceUnit unit) { return unit == WalkingDistanceUnit::Metres ? 1.0 : 0.3048; }

lib_i18n::numeric::NumericFormat numeric_format(SignDimensionUnit unit,
                                                std::shared_ptr<const lib_i18n::RegionalFormatter> formatter,
                                                std::uint8_t decimals) {
    // `decimals` counts only for millimetres; inches get two places whatever the caller passes, so
    // 0 still gives 2.
    const std::uint8_t shown = unit == SignDimensionUnit::Millimetres ? decimals : std::uint8_t{2};
    return make_format(std::move(formatter), scale(unit), shown);
}

lib_i18n::numeric::NumericFormat numeric_format(WalkingDistanceUnit unit,
                                                std::shared_ptr<const lib_i18n::RegionalFormatter> formatter,
                                                std::uint8_t decimals) {
    // The same rule with one place for feet: a caller's 0 or 3 applies to metres only.
    const std::uint8_t shown = unit == WalkingDistanceUnit::Metres ? decimals : std::uint8_t{1};
    return make_format(std::move(formatter), scale(unit), shown);
}

std::string debug_text(SignDimensionUnit unit) { return std::string(name(unit)); }

std::string debug_text(WalkingDistanceUnit unit) { return std::string(name(unit)); }

std::string debug_text(const ProjectPresentation& p) { return stored::debug_record(kProjectPresentation, p); }

// The result is the read status, and the unit goes to `out`; callers must check the status before
// relying on `out`.
json::ReadStatus from_json(const json::Value& v, SignDimensionUnit& out) {
    return json::read_unit_variant(v, kSignDimensionNames, out);
}
void to_json(json::Writer& w, SignDimensionUnit unit) { json::write_unit_variant(w, kSignDimensionNames, unit); }

json::ReadStatus from_json(const json::Value& v, WalkingDistanceUnit& out) {
    return json::read_unit_variant(v, kWalkingDistanceNames, out);
}
void to_json(json::Writer& w, WalkingDistanceUnit unit) { json::write_unit_variant(w, kWalkingDistanceNames, unit); }

json::ReadStatus from_json(const json::Value& v, ProjectPresentation& out) {
    return json::read_record(v, kProjectPresentation, out);
}
void to_json(json::Writer& w, const ProjectPresentation& presentation) {
    json::write_record(w, kProjectPresentation, presentation);
}

}  // namespace lib_model::project_presentation
