#pragma once
// The vocabulary of sign types and signs: `SignCategory`, `Direction`, `MountingMode`
// and `NavigationSubCategory`.
//
// Each value is one byte, its ordinal in declaration order. Stored form: the variant
// name as a JSON string; reading accepts exactly the names (case-sensitive) or
// {"Name": null}, and reports "unknown variant `x`, expected one of `A`, `B`, ..." for
// any other name. `Direction` is ordered by declaration, so a std::set<Direction>
// iterates and is written in the order of the enumerators.
//
// Printing (lib_model/printing.hpp): `{}` gives the fixed English display text (not
// translated: it serves composite names, table cells and report columns; views that show
// a localised name look up their own message), `{:?}` the variant name.
// `NavigationSubCategory` has no display text and prints its variant name for both.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "lib_model/printing.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::sign::sign_type::enums {

enum class SignCategory : std::uint8_t { Navigation, Direction, Identification };

enum class Direction : std::uint8_t {
    Forward,
    Left,
    Right,
    UpLeft,
    UpRight,
    DownLeft,
    DownRight,
    Backward,
    ForwardThenRight,
    ForwardThenLeft,
    RightThenForward,
    LeftThenForward,
    TurnAroundClockwise,
    TurnAroundCounterClockwise,
};

enum class MountingMode : std::uint8_t { Wall, Overhead, Floor, Flag, Door, Freestanding, Facade };

enum class NavigationSubCategory : std::uint8_t { Directory, Lift, Map, Staircase };

// Every value, in declaration order.
inline constexpr std::array kSignCategories{SignCategory::Navigation, SignCategory::Direction,
                                            SignCategory::Identification};
inline constexpr std::array kDirections{
    Direction::Forward,          Direction::Left,
    Direction::Right,            Direction::UpLeft,
    Direction::UpRight,          Direction::DownLeft,
    Direction::DownRight,        Direction::Backward,
    Direction::ForwardThenRight, Direction::ForwardThenLeft,
    Direction::RightThenForward, Direction::LeftThenForward,
    Direction::TurnAroundClockwise, Direction::TurnAroundCounterClockwise,
};
inline constexpr std::array kMountingModes{MountingMode::Wall,   MountingMode::Overhead,     MountingMode::Floor,
                                           MountingMode::Flag,   MountingMode::Door,         MountingMode::Freestanding,
                                           MountingMode::Facade};
inline constexpr std::array kNavigationSubCategories{NavigationSubCategory::Directory, NavigationSubCategory::Lift,
                                                     NavigationSubCategory::Map, NavigationSubCategory::Staircase};

// The category's code letter as a new text: "N", "D" or "I" (the code prefix proposed
// for a new sign type of that category).
std::string code(SignCategory category);

// The fixed English display texts ("Up Left", "U-turn (counterclockwise)", "Façade").
std::string_view display_text(SignCategory category);
std::string_view display_text(Direction direction);
std::string_view display_text(MountingMode mode);

// The variant names: stored form and debug form ("UpLeft", "Facade").
std::string_view variant_name(SignCategory category);
std::string_view variant_name(Direction direction);
std::string_view variant_name(MountingMode mode);
std::string_view variant_name(NavigationSubCategory sub_category);
// The debug form as a record's field shows it: the variant name.
std::string debug_text(SignCategory category);
std::string debug_text(Direction direction);
std::string debug_text(MountingMode mode);
std::string debug_text(NavigationSubCategory sub_category);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignCategory& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, Direction& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, MountingMode& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, NavigationSubCategory& out);
void to_json(lib_utils::json::Writer& w, SignCategory category);
void to_json(lib_utils::json::Writer& w, Direction direction);
void to_json(lib_utils::json::Writer& w, MountingMode mode);
void to_json(lib_utils::json::Writer& w, NavigationSubCategory sub_category);

// Formatter of an enumeration with a display text (`{}`) and a variant name (`{:?}`).
template <class E, bool HasDisplay>
struct EnumFormatter : FormFormatter<HasDisplay> {
    template <class FormatContext>
    auto format(E value, FormatContext& ctx) const {
        std::string_view text;
        if constexpr (HasDisplay) {
            text = this->debug ? variant_name(value) : display_text(value);
        } else {
            text = variant_name(value);
        }
        return fmt::format_to(ctx.out(), "{}", text);
    }
};

}  // namespace lib_model::sign::sign_type::enums

template <>
struct fmt::formatter<lib_model::sign::sign_type::enums::SignCategory>
    : lib_model::sign::sign_type::enums::EnumFormatter<lib_model::sign::sign_type::enums::SignCategory, true> {};
template <>
struct fmt::formatter<lib_model::sign::sign_type::enums::Direction>
    : lib_model::sign::sign_type::enums::EnumFormatter<lib_model::sign::sign_type::enums::Direction, true> {};
template <>
struct fmt::formatter<lib_model::sign::sign_type::enums::MountingMode>
    : lib_model::sign::sign_type::enums::EnumFormatter<lib_model::sign::sign_type::enums::MountingMode, true> {};
template <>
struct fmt::formatter<lib_model::sign::sign_type::enums::NavigationSubCategory>
    : lib_model::sign::sign_type::enums::EnumFormatter<lib_model::sign::sign_type::enums::NavigationSubCategory,
                                                       false> {};
