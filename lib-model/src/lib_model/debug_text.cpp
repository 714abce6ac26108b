/*
 * Turns single model values into debug text, one overload per type, so that larger debug forms can
 * be built from them; positions and vectors reuse the scalar overload for each coordinate.
 */
#include "lib_model/debug_text.hpp"

#include <cmath>

#include "lib_utils/float_text.hpp"
#include "lib_utils/debug_quoted.hpp"

namespace lib_model::debug {

std::string debug_text(float value) {
    // NaN and the infinities get fixed words first, so `shortest_text` receives finite numbers
    // only; a NaN's sign is dropped, an infinity's kept.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0.0f ? "-inf" : "inf";
    return lib_utils::shortest_text(value);
}

std::string debug_text(bool value) { return value ? "true" : "false"; }

std::string debug_text(std::string_view text) { return lib_utils::debug_quoted(text); }

std::string debug_text(const SignFaceRef& ref) { return fmt::format("{:?}", ref); }

std::string debug_text(sign::sign_type::enums::Direction direction) {
    return std::string(sign::sign_type::enums::variant_name(direction));
}

std::string debug_text(sign::sign_type::enums::SignCategory category) {
    return std::string(sign::sign_type::enums::variant_name(category));
}

// Coordinates are separated by a space, without a comma.
std::string debug_text(lib_geometry::Pos2 p) { return fmt::format("[{} {}]", debug_text(p.x), debug_text(p.y)); }

std::string debug_text(lib_geometry::Vec2 v) { return fmt::format("[{} {}]", debug_text(v.x), debug_text(v.y)); }

}  // namespace lib_model::debug
