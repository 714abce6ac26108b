#include "lib_gui/table/cell_icons.hpp"

#include <array>
#include <string>

#include "lib_gui/context.hpp"
#include "lib_gui/icons.hpp"

namespace lib_gui::sorted_table {
namespace {

using lib_model::sign::sign_type::enums::Direction;

// SVG attributes in single quotes keep the documents plain C++ string literals.
#define OVX_ICON_OPEN                                                                          \
    "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24' "     \
    "fill='none' stroke='#fff' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>"
#define OVX_ICON_FRAME "<rect x='3' y='3' width='18' height='18' rx='3'/>"
#define OVX_ICON_SQUARE_ARROW(degrees)                                                          \
    OVX_ICON_OPEN OVX_ICON_FRAME "<g transform='rotate(" degrees " 12 12)'>"                   \
                                 "<path d='M12 17V7M7.5 11.5L12 7l4.5 4.5'/></g></svg>"
#define OVX_ICON_SQUARE_PATH(path) OVX_ICON_OPEN OVX_ICON_FRAME "<path d='" path "'/></svg>"

constexpr std::array<EmbeddedIcon, 17> kIcons{{
    {"square", OVX_ICON_OPEN OVX_ICON_FRAME "</svg>"},
    {"check-square-broken", OVX_ICON_OPEN "<path d='M21 11.5V18a3 3 0 0 1-3 3H6a3 3 0 0 1-3-3V6a3 3 0 0 1 3-3h9.5'/>"
                                          "<path d='M8 11l3.5 3.5L21 5'/></svg>"},
    {"dice-1", OVX_ICON_OPEN OVX_ICON_FRAME "<circle cx='12' cy='12' r='1.6' fill='#fff'/></svg>"},
    {"arrow-square-up", OVX_ICON_SQUARE_ARROW("0")},
    {"arrow-square-left", OVX_ICON_SQUARE_ARROW("-90")},
    {"arrow-square-right", OVX_ICON_SQUARE_ARROW("90")},
    {"arrow-square-up-left", OVX_ICON_SQUARE_ARROW("-45")},
    {"arrow-square-up-right", OVX_ICON_SQUARE_ARROW("45")},
    {"arrow-square-down-left", OVX_ICON_SQUARE_ARROW("-135")},
    {"arrow-square-down-right", OVX_ICON_SQUARE_ARROW("135")},
    {"arrow-square-down", OVX_ICON_SQUARE_ARROW("180")},
    {"arrow-forward-then-right", OVX_ICON_SQUARE_PATH("M9 17v-6a2 2 0 0 1 2-2h6M14 6l3 3-3 3")},
    {"arrow-forward-then-left", OVX_ICON_SQUARE_PATH("M15 17v-6a2 2 0 0 0-2-2H7M10 6L7 9l3 3")},
    {"arrow-right-then-forward", OVX_ICON_SQUARE_PATH("M7 15h6a2 2 0 0 0 2-2V7M12 10l3-3 3 3")},
    {"arrow-left-then-forward", OVX_ICON_SQUARE_PATH("M17 15h-6a2 2 0 0 1-2-2V7M6 10l3-3 3 3")},
    {"arrow-turn-around-clockwise", OVX_ICON_SQUARE_PATH("M8 17v-6a4 4 0 0 1 8 0v6M13 14l3 3 3-3")},
    {"arrow-turn-around-counter-clockwise", OVX_ICON_SQUARE_PATH("M16 17v-6a4 4 0 0 0-8 0v6M5 14l3 3 3-3")},
}};

#undef OVX_ICON_SQUARE_PATH
#undef OVX_ICON_SQUARE_ARROW
#undef OVX_ICON_FRAME
#undef OVX_ICON_OPEN

}  // namespace

std::string_view bool_icon(bool value) { return value ? "check-square-broken" : "square"; }

std::string_view direction_icon(std::optional<Direction> direction) {
    if (!direction) return "dice-1";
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
    return "dice-1";
}

void ensure_cell_icons(Context& ctx) {
    // The last icon registered stands for the whole set.
    if (ctx.images().included_bytes(icon_uri(kIcons.back().name))) return;
    register_icons(ctx.images(), kIcons);
}

}  // namespace lib_gui::sorted_table
