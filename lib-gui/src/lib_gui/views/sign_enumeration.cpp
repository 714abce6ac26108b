/*
 * Draws two combos and a number field over one settings record and writes each pick straight into
 * it. A static table of axis and direction pairs supplies the first combo's items and the labels
 * of both combos. The second combo depends on the first: it stands for whichever axis is not
 * primary and offers only that axis's two directions. Each axis stores its own direction, so
 * changing which axis goes first loses neither.
 */
#include "lib_gui/views/sign_enumeration.hpp"

#include <imgui.h>

#include <limits>
#include <memory>
#include <string>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_i18n/numeric.hpp"

namespace lib_gui::views {
namespace {

constexpr float kComboWidth = 160.0f;

// Aligns the text with the framed combos on the same row. It is drawn unformatted, so a percent
// sign in a translation is not taken for a format code.
void label(Context& ctx, lib_i18n::MessageId id) {
    const std::string text = i18n::text(ctx, id);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace

// Built on the first call and kept for the program's life, so the reference stays valid. The order
// matters twice: the first combo lists its items this way, and the front entry is the fallback of
// `ordering_label`.
const std::array<Ordering, 4>& orderings() {
    static const std::array<Ordering, 4> all{{
        {EnumerationAxis::X, SortDirection::Asc, "enumeration-x-ascending"},
        {EnumerationAxis::X, SortDirection::Desc, "enumeration-x-descending"},
        {EnumerationAxis::Y, SortDirection::Asc, "enumeration-y-ascending"},
        {EnumerationAxis::Y, SortDirection::Desc, "enumeration-y-descending"},
    }};
    return all;
}

lib_i18n::MessageId ordering_label(EnumerationAxis axis, SortDirection direction) {
    for (const Ordering& o : orderings()) {
        if (o.axis == axis && o.direction == direction) return o.label;
    }
    // Reached only by a pair that is not in the table; X ascending stands in, so callers get a
    // label in any case.
    return orderings().front().label;
}

SortDirection direction_of(const SignEnumerationSettings& settings, EnumerationAxis axis) {
    return axis == EnumerationAxis::X ? settings.x_direction : settings.y_direction;
}

EnumerationAxis secondary_axis(const SignEnumerationSettings& settings) {
    return settings.primary_axis == EnumerationAxis::X ? EnumerationAxis::Y : EnumerationAxis::X;
}

// Picking the axis that was second swaps the two roles. From X ascending then Y descending,
// choosing Y ascending gives Y ascending then X ascending, as `x_direction` is not touched.
void choose_primary(SignEnumerationSettings& settings, EnumerationAxis axis, SortDirection direction) {
    settings.primary_axis = axis;
    (axis == EnumerationAxis::X ? settings.x_direction : settings.y_direction) = direction;
}

// Finds its target from the current primary axis, so that axis must be set first: with X primary,
// this changes `y_direction`.
void choose_secondary(SignEnumerationSettings& settings, SortDirection direction) {
    (secondary_axis(settings) == EnumerationAxis::X ? settings.x_direction : settings.y_direction) = direction;
}

ToleranceFormat tolerance_format(lib_model::units::LengthUnit unit) {
    return ToleranceFormat{static_cast<double>(lib_model::units::meters_per_unit(unit)),
                           lib_model::units::decimals(unit), lib_model::units::suffix(unit)};
}

void controls(Context& ctx, SignEnumerationSettings& settings, lib_model::units::LengthUnit length_unit) {
    label(ctx, "enumeration-first");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kComboWidth);
    const EnumerationAxis primary = settings.primary_axis;
    const std::string primary_text = i18n::text(ctx, ordering_label(primary, direction_of(settings, primary)));
    if (ImGui::BeginCombo("##enumeration_primary", primary_text.c_str())) {
        for (const Ordering& o : orderings()) {
            // Axis and direction must both match. With X descending first, both Y entries fail on
            // the axis and X ascending fails on the direction.
            const bool on = o.axis == settings.primary_axis && o.direction == direction_of(settings, o.axis);
            if (ImGui::Selectable(i18n::text(ctx, o.label).c_str(), on)) choose_primary(settings, o.axis, o.direction);
        }
        ImGui::EndCombo();
    }
    (void)widgets::hover_text(ctx, i18n::text(ctx, "enumeration-coordinate-hint"));
    ImGui::SameLine();
    label(ctx, "enumeration-then");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kComboWidth);
    // Read only after the first combo has run, because a pick there may have swapped the axes; the
    // second combo then shows the right axis in the same frame.
    const EnumerationAxis secondary = secondary_axis(settings);
    const std::string secondary_text = i18n::text(ctx, ordering_label(secondary, direction_of(settings, secondary)));
    if (ImGui::BeginCombo("##enumeration_secondary", secondary_text.c_str())) {
        for (const SortDirection direction : {SortDirection::Asc, SortDirection::Desc}) {
            const bool on = direction_of(settings, secondary) == direction;
            if (ImGui::Selectable(i18n::text(ctx, ordering_label(secondary, direction)).c_str(), on)) {
                choose_secondary(settings, direction);
            }
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    label(ctx, "enumeration-grid-tolerance");
    (void)widgets::hover_text(ctx, i18n::text(ctx, "enumeration-grid-tolerance-hint"));
    ImGui::SameLine();
    // The scale goes into the number format, not into the value: the field below edits `nearby_m`
    // in metres, and its text appears in the length unit.
    const ToleranceFormat shown = tolerance_format(length_unit);
    auto format = lib_i18n::numeric::NumericFormat::with_formatter(i18n::context(ctx).formatter(),
                                                                    shown.metres_per_unit, shown.decimals);
    if (!format) return;  // every unit's scale is positive and finite
    (void)widgets::NumericInput{.id = Id{ImGui::GetID("enumeration_grid_tolerance")},
                                .value = settings.nearby_m,
                                .format = std::make_shared<const lib_i18n::numeric::NumericFormat>(std::move(*format)),
                                .suffix = std::string(shown.suffix),
                                .speed = 0.1,
                                .min = 0.0f,
                                .max = std::numeric_limits<float>::max()}
        .ui(ctx);
}

}  // namespace lib_gui::views
