#pragma once
// The one-line editor of a sign enumeration order: the first axis and its direction,
// the direction of the other axis, and the grid tolerance. It edits the record in place
// and sends nothing: a caller compares the record with its own copy, validates it and
// sends its own command. The tolerance is stored in metres and shown in the project's
// geometry unit.
//
//     lib_gui::views::controls(ctx, settings, length_unit);

#include <array>
#include <cstdint>
#include <string_view>

#include "lib_i18n/message_id.hpp"
#include "lib_model/sign/sign_enumeration.hpp"
#include "lib_model/units.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::views {

using lib_model::sign_enumeration::EnumerationAxis;
using lib_model::sign_enumeration::SignEnumerationSettings;
using lib_model::sign_enumeration::SortDirection;

// One of the four orderings the combos offer.
struct Ordering {
    EnumerationAxis axis;
    SortDirection direction;
    lib_i18n::MessageId label;
};
// X ascending, X descending, Y ascending, Y descending.
const std::array<Ordering, 4>& orderings();
// The label of an axis walked in a direction.
lib_i18n::MessageId ordering_label(EnumerationAxis axis, SortDirection direction);

// The direction currently set for an axis, and the axis walked second.
SortDirection direction_of(const SignEnumerationSettings& settings, EnumerationAxis axis);
EnumerationAxis secondary_axis(const SignEnumerationSettings& settings);
// The first combo's pick: that axis walked first, in that direction; the other axis
// keeps its direction.
void choose_primary(SignEnumerationSettings& settings, EnumerationAxis axis, SortDirection direction);
// The second combo's pick: the direction of the axis walked second.
void choose_secondary(SignEnumerationSettings& settings, SortDirection direction);

// How the tolerance is shown in a unit: metres per unit, the fraction digits and the
// suffix after the number.
struct ToleranceFormat {
    double metres_per_unit = 1.0;
    std::uint8_t decimals = 2;
    std::string_view suffix;
};
ToleranceFormat tolerance_format(lib_model::units::LengthUnit unit);

// Draws "First" [ordering] "then" [ordering] "with grid tolerance" [number] into the
// current line and edits `settings` in place.
void controls(Context& ctx, SignEnumerationSettings& settings, lib_model::units::LengthUnit length_unit);

}  // namespace lib_gui::views
