/*
 * Connects a presentation unit to the toolkit's numeric field. Both unit enums pass through one
 * template that pairs the unit's number format with its suffix; the field then builds that format
 * with the context's current formatter and hands it to NumericInput along with the caller's limits
 * and speed.
 */
#include "lib_gui/views/measurement_input.hpp"

#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_i18n/formatting.hpp"

namespace lib_gui::views {
namespace {

template <class Unit>
widgets::ShownUnit make_shown_unit(Unit unit) {
    // The unit is captured by value, so the format function stays usable after this call returns.
    // The formatter and the decimals are supplied only when it is called.
    return widgets::ShownUnit{
        .format = [unit](std::shared_ptr<const lib_i18n::RegionalFormatter> formatter, std::uint8_t decimals) {
            return lib_model::project_presentation::numeric_format(unit, std::move(formatter), decimals);
        },
        .suffix = std::string(unit_suffix(unit))};
}

}  // namespace

std::string_view unit_suffix(WalkingDistanceUnit unit) {
    return unit == WalkingDistanceUnit::Metres ? " m" : " ft";
}

std::string_view unit_suffix(SignDimensionUnit unit) {
    return unit == SignDimensionUnit::Millimetres ? " mm" : " in";
}

widgets::ShownUnit shown_unit(WalkingDistanceUnit unit) { return make_shown_unit(unit); }
widgets::ShownUnit shown_unit(SignDimensionUnit unit) { return make_shown_unit(unit); }

Response MeasurementInput::ui(Context& ctx) const {
    // The type held by the variant selects the matching shown_unit overload.
    const widgets::ShownUnit shown = std::visit([](auto u) { return shown_unit(u); }, unit);
    const auto format = std::make_shared<const lib_i18n::numeric::NumericFormat>(
        shown.format(i18n::context(ctx).formatter(), decimals));
    return widgets::NumericInput{.id = id, .value = value, .format = format, .prefix = prefix,
                                 .suffix = show_unit_suffix ? shown.suffix : std::string(), .speed = speed, .min = min,
                                 .max = max}
        .ui(ctx);
}

}  // namespace lib_gui::views
