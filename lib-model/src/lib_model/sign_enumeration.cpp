/*
 * Turns the sign numbering settings into JSON and debug text, reads them back and checks them. One
 * field list, `kSettings`, drives reading, writing and printing, so the three agree on field
 * names. `from_json` makes no call to `validate` itself.
 */
#include "lib_model/sign_enumeration.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "lib_utils/json.hpp"
#include "lib_utils/stored_debug.hpp"

namespace lib_model::sign_enumeration {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// `debug_text` indexes this by the enumerator's value, so the order has to match
// `EnumerationAxis`: X is 0, Y is 1.
constexpr std::array<std::string_view, 2> kAxisNames{"X", "Y"};

constexpr stored::Record kSettings{"SignEnumerationSettings", [](auto& f, auto& s) {
    f("primary_axis", s.primary_axis);
    f("x_direction", s.x_direction);
    f("y_direction", s.y_direction);
    f("nearby_m", s.nearby_m);
}};

}  // namespace

SignEnumerationSettings SignEnumerationSettings::new_project() {
    // The values are positional and follow the member order. The 1.0f differs from the member's
    // own default of 0.0f.
    return SignEnumerationSettings{EnumerationAxis::X, SortDirection::Asc, SortDirection::Asc, 1.0f};
}

lib_utils::Status SignEnumerationSettings::validate(const SignEnumerationSettings& settings) {
    // NaN < 0 is false, so the sign test alone would let NaN through, and positive infinity as
    // well.
    if (!std::isfinite(settings.nearby_m) || settings.nearby_m < 0.0f) {
        return lib_utils::fail("Nearby must be a finite, nonnegative distance");
    }
    return {};
}

json::ReadStatus from_json(const json::Value& v, EnumerationAxis& out) {
    return json::read_unit_variant(v, kAxisNames, out);
}
void to_json(json::Writer& w, EnumerationAxis axis) { json::write_unit_variant(w, kAxisNames, axis); }

json::ReadStatus from_json(const json::Value& v, SignEnumerationSettings& out) {
    return json::read_record(v, kSettings, out);
}
void to_json(json::Writer& w, const SignEnumerationSettings& settings) { json::write_record(w, kSettings, settings); }

std::string debug_text(EnumerationAxis axis) { return std::string(kAxisNames[static_cast<std::size_t>(axis)]); }
std::string debug_text(const SignEnumerationSettings& settings) { return stored::debug_record(kSettings, settings); }

}  // namespace lib_model::sign_enumeration
