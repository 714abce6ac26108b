#pragma once
// The colours of the plan: the three kinds of path point, the colours sign types
// without their own receive (one per sign category), and the look of the
// destination-group shapes. Member `style` of the settings record.
//
// Stored form: all ten fields in declaration order; a colour is [r,g,b,a] in JSON and
// ((r,g,b,a)) in the notation. The four path-point colours are required; the six
// destination-group fields take their defaults when missing. The JSON array form
// needs the first four values and may stop after any later one (at most ten).

#include <cstdint>

#include "lib_geometry/types.hpp"
#include "lib_settings/stored_fwd.hpp"

namespace lib_settings::style {

using lib_geometry::Color32;

struct StyleSettings {
    Color32 color_pp{120, 220, 140, 255};   // supportive path points and path segments
    Color32 color_dp{200, 90, 90, 255};     // decision points; direction sign types
    Color32 color_tp{26, 61, 207, 255};     // target points; identification sign types
    Color32 color_nav{179, 0, 190, 255};    // navigation sign types
    // Only red, green and blue are used; the opacity is `destination_group_alpha`.
    Color32 destination_group_color{26, 61, 207, 255};
    std::uint8_t destination_group_alpha = 80;
    float destination_group_saturation_top = 0.35f;
    float destination_group_saturation_low = 1.0f;
    float destination_group_radius_top = 1.4f;   // × point size
    float destination_group_radius_low = 0.65f;  // × point size

    bool operator==(const StyleSettings&) const = default;
};

lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, StyleSettings& out);
void to_json(lib_utils::json::Writer& w, const StyleSettings& style);
// The record `StyleSettings(...)`, its name optional when read.
lib_utils::notation::ReadStatus from_notation(const lib_utils::notation::Value& v, StyleSettings& out);
void to_notation(lib_utils::notation::Writer& w, const StyleSettings& style);

}  // namespace lib_settings::style
