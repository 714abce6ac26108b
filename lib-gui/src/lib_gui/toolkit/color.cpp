/*
 * Converts colours between straight and premultiplied bytes and scales them. Alpha is multiplied
 * in when a straight colour enters and divided out again for the toolkit; since both steps round
 * to bytes, a round trip at low alpha loses precision.
 */
#include "lib_gui/toolkit/color.hpp"

#include <algorithm>
#include <cmath>

namespace lib_gui {
namespace {
std::uint8_t round_byte(float v) {
    // Clamped before the cast, because converting an out-of-range float to a byte is undefined.
    return static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5f), 0.0f, 255.0f));
}
}  // namespace

GuiColor GuiColor::from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a == 255) return from_rgb(r, g, b);
    if (a == 0) return transparent();
    const auto mul = [a](std::uint8_t c) {
        // Adding 127 before dividing rounds to nearest: 12 at alpha 180 is (2160 + 127) / 255 = 8.
        return static_cast<std::uint8_t>((unsigned{c} * a + 127u) / 255u);
    };
    return from_premultiplied(mul(r), mul(g), mul(b), a);
}

GuiColor GuiColor::from_straight(const lib_geometry::Color32& straight) {
    return from_rgba_unmultiplied(straight.r(), straight.g(), straight.b(), straight.a());
}

std::array<std::uint8_t, 4> GuiColor::to_rgba_unmultiplied() const {
    const unsigned a = rgba[3];
    // Also keeps the division below from dividing by zero.
    if (a == 0) return {0, 0, 0, 0};
    if (a == 255) return rgba;
    const auto unmul = [a](std::uint8_t c) {
        // 8 at alpha 180 gives (2040 + 90) / 180 = 11, not the original 12. A channel above its
        // alpha would exceed 255, hence the cap.
        return static_cast<std::uint8_t>(std::min(255u, (unsigned{c} * 255u + a / 2u) / a));
    };
    return {unmul(rgba[0]), unmul(rgba[1]), unmul(rgba[2]), rgba[3]};
}

std::uint32_t GuiColor::to_imgui() const {
    const auto s = to_rgba_unmultiplied();
    return std::uint32_t{s[0]} | (std::uint32_t{s[1]} << 8) | (std::uint32_t{s[2]} << 16) |
           (std::uint32_t{s[3]} << 24);
}

GuiColor GuiColor::gamma_multiply(float factor) const {
    // Alpha takes the same factor and rounding, so a channel not above alpha stays so.
    const auto mul = [factor](std::uint8_t c) { return round_byte(static_cast<float>(c) * factor); };
    return from_premultiplied(mul(rgba[0]), mul(rgba[1]), mul(rgba[2]), mul(rgba[3]));
}

GuiColor GuiColor::multiply_rgb_in_linear_space(float factor) const {
    const auto mul = [factor](std::uint8_t c) {
        // Works on the premultiplied bytes as they are, without dividing alpha out first.
        return gamma_byte_from_linear(linear_from_gamma_byte(c) * factor);
    };
    return from_premultiplied(mul(rgba[0]), mul(rgba[1]), mul(rgba[2]), rgba[3]);
}

float linear_from_gamma_byte(std::uint8_t value) {
    const float s = static_cast<float>(value) / 255.0f;
    // Bytes up to 10 take the straight segment (10 / 255 is about 0.039), from 11 on the power
    // curve.
    return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

std::uint8_t gamma_byte_from_linear(float linear) {
    const float l = std::clamp(linear, 0.0f, 1.0f);
    const float s = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
    return round_byte(s * 255.0f);
}

}  // namespace lib_gui
