#pragma once
// The GUI's colour: four 8-bit channels, red, green, blue and alpha, with red,
// green and blue premultiplied by alpha (a half-transparent white is 128,128,128,128).
//
// Views compute their colours in this form, since blending and the colour rules of
// the plan and the dock are stated for it. The toolkit itself draws with straight
// (not premultiplied) alpha: `to_imgui` unmultiplies a colour for it, so drawing a
// `GuiColor` through the toolkit gives the premultiplied "over" result.
//
// The conversion from straight channels (`from_rgba_unmultiplied`) works on the
// 8-bit gamma-encoded values: each of red, green and blue becomes c × a / 255,
// rounded to the nearest integer (12 at alpha 180 gives 8); alpha 0 gives the fully
// transparent colour and alpha 255 the opaque colour unchanged.

#include <array>
#include <cstdint>

#include "lib_geometry/types.hpp"

namespace lib_gui {

struct GuiColor {
    std::array<std::uint8_t, 4> rgba{0, 0, 0, 0};  // premultiplied

    constexpr GuiColor() = default;

    static constexpr GuiColor from_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                 std::uint8_t a) {
        GuiColor c;
        c.rgba = {r, g, b, a};
        return c;
    }
    static constexpr GuiColor from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return from_premultiplied(r, g, b, 255);
    }
    static GuiColor from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    // A stored straight-alpha colour.
    static GuiColor from_straight(const lib_geometry::Color32& straight);
    static constexpr GuiColor transparent() { return GuiColor{}; }

    constexpr std::uint8_t r() const { return rgba[0]; }
    constexpr std::uint8_t g() const { return rgba[1]; }
    constexpr std::uint8_t b() const { return rgba[2]; }
    constexpr std::uint8_t a() const { return rgba[3]; }

    // Straight channels: each × 255 / alpha, rounded and capped at 255; all zero
    // for a transparent colour.
    std::array<std::uint8_t, 4> to_rgba_unmultiplied() const;
    // The toolkit's packed straight-alpha colour (red in the low byte).
    std::uint32_t to_imgui() const;

    // Every channel, alpha included, times `factor` (≥ 0), rounded and capped: the
    // colour made more transparent (or more opaque), still premultiplied.
    GuiColor gamma_multiply(float factor) const;
    // Red, green and blue converted to linear light, multiplied by `factor`,
    // converted back; alpha kept.
    GuiColor multiply_rgb_in_linear_space(float factor) const;

    bool operator==(const GuiColor&) const = default;
};

// sRGB transfer of one channel: 0–255 gamma-encoded to 0–1 linear light, and back
// (rounded to the nearest byte).
float linear_from_gamma_byte(std::uint8_t value);
std::uint8_t gamma_byte_from_linear(float linear);

}  // namespace lib_gui

namespace lib_gui {

// A line's width (points) and colour.
struct Stroke {
    float width = 0.0f;
    GuiColor color;

    bool is_empty() const { return width <= 0.0f || color.a() == 0; }
    bool operator==(const Stroke&) const = default;
};

}  // namespace lib_gui
