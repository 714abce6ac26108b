/*
 * Maps a sign direction to what the interface shows for it: an icon name, a translation message id
 * and a sortable table cell. The lookups are plain switches that share no state, so they can be
 * called in any order. A table cell is built in steps: direction_cell handles the absent
 * direction, direction_value adds rank and display text, and direction_icon supplies the arrow.
 * DirectionIcon, the icon type of the message sorting settings, has its own switch onto the same
 * family of arrow names, so an icon renamed in one switch must be renamed in the other.
 */
#include "lib_gui/views/direction_cells.hpp"

#include <cstdint>

#include "lib_gui/toolkit/sorted_table/cell_icons.hpp"

namespace lib_gui::views {

using lib_model::message_sorting::DirectionIcon;
using lib_model::sign::sign_type::enums::Direction;

// The arrows are string literals, so the returned view stays valid for the whole run and a cell
// may keep it without copying.
std::string_view direction_icon(std::optional<Direction> direction) {
    if (!direction) return sorted_table::kNoDirectionIcon;
    switch (*direction) {
        case Direction::Forward: return "arrow-square-up";
        case Direction::Left: return "arrow-square-left";
        case Direction::Right: return "arrow-square-right";
        case Direction::UpLeft: return "arrow-square-up-left";
        case Direction::UpRight: return "arrow-square-up-right";
        case Direction::DownLeft: return "arrow-square-down-left";
        case Direction::DownRight: return "arrow-square-down-right";
        case Direction::Backward: return "arrow-square-down";
        case Direction::ForwardThenRight: return "arrow-forward-then-right";
        case Direction::ForwardThenLeft: return "arrow-forward-then-left";
        case Direction::RightThenForward: return "arrow-right-then-forward";
        case Direction::LeftThenForward: return "arrow-left-then-forward";
        case Direction::TurnAroundClockwise: return "arrow-turn-around-clockwise";
        case Direction::TurnAroundCounterClockwise: return "arrow-turn-around-counter-clockwise";
    }
    // Reached only by a value outside the listed enumerators, such as one cast from a bad number.
    // The switch has no default label, so compilers that warn about unhandled enumerators can
    // point here when a direction is added.
    return sorted_table::kNoDirectionIcon;
}

// Absent and unlisted directions share the id "direction-none", just as direction_icon gives both
// the same icon.
lib_i18n::MessageId direction_message_id(std::optional<Direction> direction) {
    if (!direction) return "direction-none";
    switch (*direction) {
        case Direction::Forward: return "direction-forward";
        case Direction::Left: return "direction-left";
        case Direction::Right: return "direction-right";
        case Direction::UpLeft: return "direction-up-left";
        case Direction::UpRight: return "direction-up-right";
        case Direction::DownLeft: return "direction-down-left";
        case Direction::DownRight: return "direction-down-right";
        case Direction::Backward: return "direction-backward";
        case Direction::ForwardThenRight: return "direction-forward-then-right";
        case Direction::ForwardThenLeft: return "direction-forward-then-left";
        case Direction::RightThenForward: return "direction-right-then-forward";
        case Direction::LeftThenForward: return "direction-left-then-forward";
        // The ids of the two turns do not follow the icon names: the icon is
        // "arrow-turn-around-clockwise" but the id is "direction-turn-clockwise", and
        // CounterClockwise becomes "anticlockwise". One string therefore cannot be derived from
        // the other.
        case Direction::TurnAroundClockwise: return "direction-turn-clockwise";
        case Direction::TurnAroundCounterClockwise: return "direction-turn-anticlockwise";
    }
    return "direction-none";
}

std::string_view direction_icon_name(DirectionIcon icon) {
    switch (icon) {
        case DirectionIcon::ArrowUp: return "arrow-square-up";
        case DirectionIcon::ArrowDown: return "arrow-square-down";
        case DirectionIcon::ArrowLeft: return "arrow-square-left";
        case DirectionIcon::ArrowRight: return "arrow-square-right";
        case DirectionIcon::ArrowUpLeft: return "arrow-square-up-left";
        case DirectionIcon::ArrowUpRight: return "arrow-square-up-right";
        case DirectionIcon::ArrowDownLeft: return "arrow-square-down-left";
        case DirectionIcon::ArrowDownRight: return "arrow-square-down-right";
        case DirectionIcon::ArrowForwardThenRight: return "arrow-forward-then-right";
        case DirectionIcon::ArrowForwardThenLeft: return "arrow-forward-then-left";
        case DirectionIcon::ArrowRightThenForward: return "arrow-right-then-forward";
        case DirectionIcon::ArrowLeftThenForward: return "arrow-left-then-forward";
        case DirectionIcon::ArrowTurnAroundClockwise: return "arrow-turn-around-clockwise";
        case DirectionIcon::ArrowTurnAroundCounterClockwise: return "arrow-turn-around-counter-clockwise";
    }
    // The parameter is not optional and DirectionIcon lists no empty case here, so an unlisted
    // value falls back to the up arrow instead of the no-direction icon.
    return "arrow-square-up";
}

// The rank is the enumerator's numeric value, so moving or inserting an enumerator in Direction
// changes the rank that cells carry. It is narrowed to eight bits, which holds values up to 255.
sorted_table::DirectionValue direction_value(Direction direction) {
    // The enumeration is declared in the direction order.
    return {static_cast<std::uint8_t>(direction), lib_model::sign::sign_type::enums::display_text(direction),
            direction_icon(direction)};
}

sorted_table::ColumnDataType::OptionalDirection direction_cell(std::optional<Direction> direction) {
    // An absent direction gives a default cell with no rank or text made up for it, so it stays
    // distinct from Forward.
    if (!direction) return {};
    return {direction_value(*direction)};
}

}  // namespace lib_gui::views
