#pragma once
// A number that may be switched off: a checkbox, then the numeric field while the
// value is present or the "off" text while it is absent.
//
// Switching on sets the value to the option's default clamped to its range (never the
// number last typed); switching off makes it absent. Either way, and every frame
// while it is absent, the inner field's draft and pending edit are dropped. The
// response is "changed" exactly when the optional value changed in the call.

#include <cstdint>
#include <optional>
#include <string>

#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/widgets/shown_unit.hpp"
#include "lib_i18n/message_id.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::widgets {

struct NumericOptionSpec {
    std::string suffix;                  // after the number when there is no unit, e.g. " m"
    lib_i18n::MessageId off_label = "numeric-option-off";  // shown while the value is absent
    double speed = 1.0;                  // value change per point of drag
    unsigned decimals = 0;               // used up to 255
    float default_value = 0.0f;          // taken when switched on
    float min = 0.0f;                    // inclusive range; min ≤ max, neither NaN
    float max = 0.0f;
};

struct NumericOptionInput {
    Id id;
    std::optional<float>& value;  // absent: switched off
    const NumericOptionSpec& option;
    // With a unit the number is shown in that unit (for a walking distance:
    // `shown_unit` of views/measurement_input.hpp).
    std::optional<ShownUnit> unit;

    Response ui(Context& ctx) const;
    // The inner numeric field's id.
    Id field_id() const { return id.with("numeric"); }
};

// The value after the checkbox switched it on or off.
std::optional<float> switched_option(bool on, const NumericOptionSpec& option);
// Whether an optional value changed: presence, or both present and different numbers
// (a NaN that stays NaN is no change).
bool option_changed(const std::optional<float>& before, const std::optional<float>& after);

}  // namespace lib_gui::widgets
