#pragma once
// Sign directions in sortable tables: the value a table cell holds for the document's
// `Direction` (its rank in the direction order, its display text and its arrow icon);
// and the icon of a direction as the project's message display shows it.

#include <optional>
#include <string_view>

#include "lib_gui/toolkit/sorted_table/column.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_model/message_sorting/sort_settings.hpp"
#include "lib_model/sign/sign_type/enums.hpp"

namespace lib_gui::views {

// The arrow of a direction ("arrow-square-up" for Forward, ...); "dice-1" for none.
std::string_view direction_icon(std::optional<lib_model::sign::sign_type::enums::Direction> direction);

// The name of a direction ("direction-forward" … "direction-turn-anticlockwise");
// "direction-none" for none.
[[nodiscard]] lib_i18n::MessageId direction_message_id(
    std::optional<lib_model::sign::sign_type::enums::Direction> direction);

// The icon name of a project's direction icon ("arrow-square-up", …): the icon the
// message display settings chose for a direction.
std::string_view direction_icon_name(lib_model::message_sorting::DirectionIcon icon);

// A direction as a table cell shows it: ranked by the direction order, with the
// direction's display text and arrow.
sorted_table::DirectionValue direction_value(lib_model::sign::sign_type::enums::Direction direction);
// The cell of an optional direction.
sorted_table::ColumnDataType::OptionalDirection direction_cell(
    std::optional<lib_model::sign::sign_type::enums::Direction> direction);

}  // namespace lib_gui::views
