/*
 * Draws a slider, a numeric field bound to the same value, and an optional label on one line. A
 * slider movement is stepped and discards the field's draft before the field is drawn, so the
 * field already shows the new value in that frame. The field's decimals come from how far one
 * point of slider movement carries the value at its present position.
 */
#include "lib_gui/toolkit/widgets/scalar_slider.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/automatic_decimals.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_i18n/formatting.hpp"

namespace lib_gui::widgets {

using lib_i18n::numeric::NumericFormat;

float SliderHandle::aspect_ratio() const {
    if (const auto* rect = std::get_if<Rect>(&shape)) return rect->aspect_ratio;
    return 1.0f;
}

// Measures the value half a point to either side of the handle. A linear 0..204 slider of 220 × 20
// points has r = 8 and 204 usable points, so mid-range gives 1; at `min` the lower side is clamped
// and the result is 0.5.
double slider_value_per_point(double value, double min, double max, bool logarithmic, float width, float height,
                              float aspect_ratio) {
    const double r = static_cast<double>(height) / 2.5 * static_cast<double>(aspect_ratio);
    // At least one point, so that a very narrow slider doesn't divide by zero or a negative width.
    const double usable = std::max(static_cast<double>(width) - 2.0 * r, 1.0);
    const double half = 0.5 / usable;
    double lo = 0.0;
    double hi = 0.0;
    if (logarithmic && 0.0 < min && min < max) {
        const double t = std::log(value / min) / std::log(max / min);
        lo = min * std::pow(max / min, std::clamp(t - half, 0.0, 1.0));
        hi = min * std::pow(max / min, std::clamp(t + half, 0.0, 1.0));
    } else {
        const double t = (value - min) / (max - min);
        lo = min + std::clamp(t - half, 0.0, 1.0) * (max - min);
        hi = min + std::clamp(t + half, 0.0, 1.0) * (max - min);
    }
    return hi - lo;
}

float stepped_value(float value, float min, float max, std::optional<double> step) {
    if (!step || *step == 0.0) return value;
    // Steps count from `min`, not from zero: with min 0.5 and step 1, 2.2 becomes 2.5. The clamp
    // matters when the range is no whole number of steps: 10 in 0..10 with step 4 rounds to 12 and
    // comes back to 10.
    const double steps = std::round((static_cast<double>(value) - min) / *step);
    return static_cast<float>(std::clamp(min + steps * *step, static_cast<double>(min), static_cast<double>(max)));
}

Response ScalarSlider::ui(Context& ctx) const {
    const Id field{ImGui::GetID(id_salt.c_str())};
    ImGui::PushOverrideID(field.value);
    // The slider's own format is empty, so the value must not be rounded to it.
    ImGuiSliderFlags flags = ImGuiSliderFlags_NoRoundToFormat;
    if (logarithmic) flags |= ImGuiSliderFlags_Logarithmic;
    const bool slid = ImGui::SliderFloat("##slider", &value, min, max, "", flags);
    ImGui::PopID();
    Response response = item_response(ctx);
    if (slid) {
        value = stepped_value(value, min, max, step);
        // The slider wins over anything typed into the field.
        NumericInput::clear_draft(ctx, field);
        NumericInput::set_pending(ctx, false, field);
        // Only the field's own text box is released; a slider being dragged is itself the active
        // item and has to stay so.
        if (ctx.imgui()->ActiveId == NumericInput::text_field_id(field).value) ImGui::ClearActiveID();
        ctx.request_repaint();
    }

    const float aspect = handle_shape ? handle_shape->aspect_ratio() : 1.0f;
    const double span = slider_value_per_point(value, min, max, logarithmic, response.rect.width(),
                                               response.rect.height(), aspect);
    const unsigned e = std::max(automatic_decimals(span, ctx.pixels_per_point()), unsigned{decimals});
    std::shared_ptr<const NumericFormat> format;
    // Built with two decimals more than the minimum set below: for e = 2, four and two. Both are
    // capped at 255 before the cast so they can't wrap.
    if (auto wide = NumericFormat::with_formatter(i18n::context(ctx).formatter(), 1.0,
                                                  static_cast<std::uint8_t>(std::min(e + 2, 255u)))) {
        format = std::make_shared<const NumericFormat>(
            NumericFormat::with_min_decimals(*wide, static_cast<std::uint8_t>(std::min(e, 255u))));
    }
    ImGui::SameLine();
    const double speed = step ? *step : (static_cast<double>(max) - static_cast<double>(min)) / 100.0;
    response |= NumericInput{.id = field, .value = value, .format = format, .prefix = {}, .suffix = {}, .speed = speed, .min = min, .max = max}
                    .ui(ctx);
    if (label) {
        ImGui::SameLine();
        ctx.note_text(*label);
        ImGui::TextUnformatted(label->data(), label->data() + label->size());
    }
    return response;
}

}  // namespace lib_gui::widgets
