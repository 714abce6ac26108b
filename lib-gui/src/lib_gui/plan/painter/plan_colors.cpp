/*
 * These functions turn stored or drawn colours, weights and widths into what the plan is painted
 * with, and none of them keeps any state. The tints work on straight channels as fractions of 1,
 * go back to bytes through one rounding helper and are premultiplied last. `brightened` and
 * `faded` instead start from a colour that is already premultiplied.
 */
#include "lib_gui/plan/painter/plan_colors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lib_gui::plan::painter {

namespace {

std::uint8_t byte_of(double value) { return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0)); }

// The product is held as an int until it is capped, so it can't wrap in a byte: 171 gives 256 and
// then 255, while 85 gives 127.
std::uint8_t times_one_and_half(std::uint8_t channel) {
    return static_cast<std::uint8_t>(std::min(static_cast<int>(static_cast<float>(channel) * 1.5f), 255));
}

// Straight red, green and blue and an alpha as a premultiplied colour.
GuiColor with_alpha(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a == 255) return GuiColor::from_rgb(r, g, b);
    return GuiColor::from_rgba_unmultiplied(r, g, b, a);
}

}  // namespace

GuiColor brightened(GuiColor color) {
    return GuiColor::from_premultiplied(times_one_and_half(color.r()), times_one_and_half(color.g()),
                                        times_one_and_half(color.b()), 255);
}

GuiColor faded(GuiColor color, float factor) {
    // Alpha is scaled by the same factor as the channels, which keeps the colour validly
    // premultiplied.
    const auto scale = [&](std::uint8_t channel) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<float>(channel) * factor + 0.5f, 0.0f, 255.0f));
    };
    return GuiColor::from_premultiplied(scale(color.r()), scale(color.g()), scale(color.b()), scale(color.a()));
}

float pulse_alpha_factor(float t, float peak) {
    // With t = 0.5 and peak = 200 the byte is 100, so the factor is 100/255, about 0.39.
    return static_cast<float>(byte_of((1.0 - static_cast<double>(t)) * static_cast<double>(peak))) / 255.0f;
}

float segment_weight_position(float weight) {
    // Weight 3 gives 0.5 here; weight 0.625 takes the line below and gives −0.5.
    if (weight >= 1.0f) return std::clamp((weight - 1.0f) * 0.25f, 0.0f, 1.0f);
    return -std::clamp((1.0f - weight) / 0.75f, 0.0f, 1.0f);
}

GuiColor segment_weight_tint(const lib_geometry::Color32& color, float weight) {
    if (color.a() == 0) return GuiColor::transparent();
    const float t = segment_weight_position(weight);
    // As t goes from −1 to 1, brightness falls from 1.18 to 0.82 while saturation rises from 0.45
    // to 1.45.
    const float brightness = std::max(1.0f - 0.18f * t, 0.05f);
    const float saturation = std::max(1.0f + (t >= 0.0f ? 0.45f : 0.55f) * t, 0.05f);
    const float r = static_cast<float>(color.r()) / 255.0f;
    const float g = static_cast<float>(color.g()) / 255.0f;
    const float b = static_cast<float>(color.b()) / 255.0f;
    const float luma = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const auto tint = [&](float c) {
        // The saturated channel is capped before it is darkened: at t = 1 a channel pushed to 1.2
        // ends at 0.82, not 0.98.
        const float v = std::clamp(std::clamp((c - luma) * saturation + luma, 0.0f, 1.0f) * brightness, 0.0f, 1.0f);
        return byte_of(static_cast<double>(v) * 255.0);
    };
    return with_alpha(tint(r), tint(g), tint(b), color.a());
}

GuiColor destination_group_fill(const lib_settings::style::StyleSettings& style) {
    const auto& c = style.destination_group_color;
    const float r = static_cast<float>(c.r()) / 255.0f;
    const float g = static_cast<float>(c.g()) / 255.0f;
    const float b = static_cast<float>(c.b()) / 255.0f;
    const float luma = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    // `std::clamp` lets a NaN through, and a NaN has no byte value, so it is replaced by 0, which
    // gives plain grey.
    const float s = std::isnan(style.destination_group_saturation_top)
                        ? 0.0f
                        : std::clamp(style.destination_group_saturation_top, 0.0f, 1.0f);
    const auto channel = [&](float v) {
        return byte_of(static_cast<double>(std::clamp((v - luma) * s + luma, 0.0f, 1.0f)) * 255.0);
    };
    const std::uint8_t a = style.destination_group_alpha;
    if (a == 0) return GuiColor::transparent();
    return with_alpha(channel(r), channel(g), channel(b), a);
}

std::array<Stroke, 3> selection_strokes(float width) {
    // The minimum widths keep the halo visible on thin items: width 0.5 gives 2.2 and 1.0 instead
    // of 1.6 and 0.65.
    const float outer = std::max(3.2f * width, 2.2f);
    const float inner = std::max(1.3f * width, 1.0f);
    return {Stroke{outer, GuiColor::from_rgba_unmultiplied(255, 255, 255, 90)},
            Stroke{inner, GuiColor::from_rgba_unmultiplied(0, 0, 0, 220)},
            Stroke{inner, GuiColor::from_rgba_unmultiplied(255, 255, 255, 220)}};
}

}  // namespace lib_gui::plan::painter
