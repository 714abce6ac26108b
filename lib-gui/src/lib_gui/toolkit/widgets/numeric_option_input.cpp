/*
 * Draws a checkbox and, after it, either the numeric field bound to the number inside the optional
 * or the off text. The checkbox is handled first, so a switch already decides in the same frame
 * which of the two follows. The field's draft and pending entry outlive a frame, so they are
 * dropped whenever the value is switched or absent.
 */
#include "lib_gui/toolkit/widgets/numeric_option_input.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_i18n/formatting.hpp"

namespace lib_gui::widgets {
namespace {

using lib_i18n::numeric::NumericFormat;

// Both calls are needed: clearing only the draft would leave the field in the registry, and code
// that waits for pending edits would stay held back.
void forget_field(Context& ctx, Id field) {
    NumericInput::clear_draft(ctx, field);
    NumericInput::set_pending(ctx, false, field);
}

}  // namespace

std::optional<float> switched_option(bool on, const NumericOptionSpec& option) {
    if (!on) return std::nullopt;
    // A default outside the range lands on its nearer end: 0 with a range of 1..5 switches on at
    // 1.
    return std::clamp(option.default_value, option.min, option.max);
}

bool option_changed(const std::optional<float>& before, const std::optional<float>& after) {
    if (before.has_value() != after.has_value()) return true;
    return before && value_changed(*before, *after);
}

Response NumericOptionInput::ui(Context& ctx) const {
    const std::optional<float> start = value;
    const Id field = field_id();
    ImGui::PushOverrideID(id.value);
    bool on = value.has_value();
    ImGui::Checkbox("##present", &on);
    Response response = item_response(ctx);
    if (on != value.has_value()) {
        value = switched_option(on, option);
        forget_field(ctx, field);
    }
    ImGui::SameLine();
    if (value) {
        const auto formatter = i18n::context(ctx).formatter();
        // Capped before the cast, because 256 would wrap round to 0 decimals.
        const auto decimals = static_cast<std::uint8_t>(std::min(option.decimals, 255u));
        std::shared_ptr<const NumericFormat> format;
        std::string suffix = option.suffix;
        if (unit) {
            format = std::make_shared<const NumericFormat>(unit->format(formatter, decimals));
            suffix = unit->suffix;
        } else if (auto plain = NumericFormat::with_formatter(formatter, 1.0, decimals)) {
            format = std::make_shared<const NumericFormat>(std::move(*plain));
        }
        response |= NumericInput{.id = field, .value = *value, .format = format, .prefix = {}, .suffix = std::move(suffix),
                                 .speed = option.speed, .min = option.min, .max = option.max}
                        .ui(ctx);
    } else {
        const std::string off = i18n::text(ctx, option.off_label);
        ImGui::TextUnformatted(off.data(), off.data() + off.size());
        response |= item_response(ctx);
        forget_field(ctx, field);
    }
    ImGui::PopID();
    // Replaces the flag merged from checkbox and field, so only a real difference from the value
    // at entry counts.
    response.changed = option_changed(start, value);
    return response;
}

}  // namespace lib_gui::widgets
