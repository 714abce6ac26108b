#pragma once
// The direction list of the manual message dialog: radio rows (radio button, the
// direction's arrow as the project presents it, its name), "None" first. Directions
// Forward … Backward make the first column, the compound and U-turn directions the
// second; a fingerpost offers only the first. Two columns stand side by side when they
// fit (16 points apart), else the second goes below the first.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/views/direction_cells.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_model/message_sorting/sort_settings.hpp"
#include "lib_model/sign/sign_type/enums.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::sign_messages {

using lib_model::message_sorting::DirectionIcon;
using lib_model::sign::sign_type::enums::Direction;
using DirectionEntries = std::vector<std::pair<Direction, DirectionIcon>>;

// The names of directions are the table cells' (`views::direction_message_id`).
using views::direction_message_id;
// Directions Forward … Backward.
[[nodiscard]] inline bool in_first_direction_column(Direction direction) {
    return static_cast<int>(direction) < 8;
}

[[nodiscard]] std::pair<float, float> direction_column_widths(Context& ctx, const DirectionEntries& entries);
// One row; a click anywhere in it makes `value` current. True when it did.
bool direction_radio_row(Context& ctx, std::optional<Direction>& current, std::optional<Direction> value,
                         const ImageSource& icon, std::string_view text);
void ui_directions_radio(Context& ctx, const DirectionEntries& entries, std::optional<Direction>& current,
                         bool single_column);

}  // namespace lib_gui::editors::sign_messages
