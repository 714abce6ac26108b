#pragma once
// The explanation of one overlay row, as lines of text: the header ("Displayed" or
// "Not displayed"), the status sentence, what the message covers, the aggregation,
// the aggregation trace, the capacity packaging, the plan's telemetry and the route
// choice at the decision point, each section after a separator and under a strong
// title. `show_sign_overlay_reason_ui` lays the lines out as plain labels (the sign
// inspector's tooltip of a message row).
//
// Distances and thresholds are formatted by the caller's `format_distance`; counts
// are numbers, formatted by the catalogue.

#include <functional>
#include <string>
#include <vector>

#include "lib_gui/views/inspection/overlay_data.hpp"
#include "lib_i18n/context.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::views::inspection {

struct ReasonLine {
    enum class Kind : std::uint8_t { Strong, Plain, Separator };
    Kind kind = Kind::Plain;
    std::string text;
    bool operator==(const ReasonLine&) const = default;
};

using FormatDistance = std::function<std::string(float)>;

// The branch count of the message's own collapse trace, when the message was
// collapsed by distance.
std::optional<std::uint64_t> collapsed_branch_count(const SignOverlayRow& row);

std::vector<ReasonLine> sign_overlay_reason_lines(const SignOverlayRow& row, const lib_i18n::UiContext& texts,
                                                  const FormatDistance& format_distance);

// Draws the lines in the current layout, at least 260 points wide.
void show_sign_overlay_reason_ui(Context& ctx, const SignOverlayRow& row, const FormatDistance& format_distance);

}  // namespace lib_gui::views::inspection
