/*
 * Turns cell values into icon names. The names are views of string literals, so they stay valid
 * for the whole run and nobody has to own or copy them.
 */
#include "lib_gui/table/cell_icons.hpp"

#include <array>
#include <string>

#include "lib_gui/context.hpp"
#include "lib_gui/icons.hpp"

namespace lib_gui::sorted_table {

using lib_model::sign::sign_type::enums::Direction;

std::string_view bool_icon(bool value) { return value ? "check-square-broken" : "square"; }

std::string_view direction_icon(std::optional<Direction> direction) {
    // Tested before the switch, because reading an empty optional is undefined.
    if (!direction) return "dice-1";
    // Without a default label, a compiler that warns about unhandled enumerators can point out a
    // direction that is added later.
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
    // Reached only by a value that matches no case, such as an integer cast to Direction; it looks
    // the same as no direction.
    return "dice-1";
}


}  // namespace lib_gui::sorted_table
