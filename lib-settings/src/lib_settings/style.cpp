/*
 * Maps the plan's colours and the look of the destination groups to and from JSON and the
 * notation. One field list serves all four functions and also marks which fields may be missing.
 * Only the notation reader adds a check of its own, for floats that are not finite.
 */
#include "lib_settings/style.hpp"

#include "lib_geometry/stored.hpp"
#include "lib_settings/record_io.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/notation.hpp"

namespace lib_settings::style {
namespace json = lib_utils::json;
namespace notation = lib_utils::notation;
namespace stored = lib_utils::stored;

namespace {
constexpr stored::Record kStyleSettings{"StyleSettings", [](auto& f, auto& s) {
    f("color_pp", s.color_pp);
    f("color_dp", s.color_dp);
    f("color_tp", s.color_tp);
    f("color_nav", s.color_nav);
    // The fields with a default stand after the required ones, which lets the array form end
    // early: four values are enough, three are not. Keep new optional fields at the end.
    f("destination_group_color", s.destination_group_color, stored::kDefault);
    f("destination_group_alpha", s.destination_group_alpha, stored::kDefault);
    f("destination_group_saturation_top", s.destination_group_saturation_top, stored::kDefault);
    f("destination_group_saturation_low", s.destination_group_saturation_low, stored::kDefault);
    f("destination_group_radius_top", s.destination_group_radius_top, stored::kDefault);
    f("destination_group_radius_low", s.destination_group_radius_low, stored::kDefault);
}};
}  // namespace

json::ReadStatus from_json(const json::Value& v, StyleSettings& out) {
    return json::read_record(v, kStyleSettings, out);
}
void to_json(json::Writer& w, const StyleSettings& style) { json::write_record(w, kStyleSettings, style); }
notation::ReadStatus from_notation(const notation::Value& v, StyleSettings& out) {
    // The check covers the two saturations and the two radii; a missing one has already taken its
    // finite default by then.
    return detail::read_notation(v, kStyleSettings, out);
}
void to_notation(notation::Writer& w, const StyleSettings& style) {
    notation::write_record(w, kStyleSettings, style);
}

}  // namespace lib_settings::style
