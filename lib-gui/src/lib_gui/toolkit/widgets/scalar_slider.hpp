#pragma once
// A slider with a numeric field beside it (and an optional label after them).
//
// Moving the slider drops whatever was typed into the field (the slider's value
// wins). The field shows as many decimals as one pixel of slider movement changes
// the value by, and at least `decimals`; it drags by `step`, or by a hundredth of
// the range.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::widgets {

struct SliderHandle {
    struct Circle {
        bool operator==(const Circle&) const = default;
    };
    struct Rect {
        float aspect_ratio = 1.0f;
        bool operator==(const Rect&) const = default;
    };
    std::variant<Circle, Rect> shape;

    float aspect_ratio() const;
};

struct ScalarSlider {
    std::optional<double> step;           // stepping of the slider and drag speed of the field
    std::optional<std::string> label;     // shown after the field
    std::optional<SliderHandle> handle_shape;
    std::string id_salt;                  // the field's id: the layout's id salted with it
    float& value;
    float min = 0.0f;
    float max = 1.0f;
    bool logarithmic = false;
    std::uint8_t decimals = 0;            // the least number of decimals shown

    Response ui(Context& ctx) const;
};

// The value change of one point of slider movement at `value` on a slider
// `width` × `height` points with a handle of `aspect_ratio` (1 for a circle).
// Logarithmic only when 0 < min < max; otherwise linear.
double slider_value_per_point(double value, double min, double max, bool logarithmic, float width, float height,
                              float aspect_ratio);
// The slider's value after stepping by `step` from `min` (no stepping for none or 0).
float stepped_value(float value, float min, float max, std::optional<double> step);

}  // namespace lib_gui::widgets
