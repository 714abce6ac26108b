/*
 * Maps the sign type enums to their stored names, display texts and short codes, and reads the
 * stored names back. Every conversion uses the enumerator's numeric value as an index into a
 * constant table, so the order of each table is part of the stored format's correctness. Reading
 * and writing share one name table per enum, which keeps the two directions in step.
 */
#include "lib_model/sign/sign_type/enums.hpp"

#include "lib_utils/json.hpp"

namespace lib_model::sign::sign_type::enums {
namespace json = lib_utils::json;

namespace {

// These names serve both as stored form and as display text for the category, so rewording one for
// users would also change what is written to and accepted from stored data.
constexpr std::array<std::string_view, 3> kSignCategoryNames{"Navigation", "Direction", "Identification"};
constexpr std::array<std::string_view, 3> kSignCategoryCodes{"N", "D", "I"};

// Row order must follow the numeric values of Direction. Too many entries fail to compile, but too
// few leave empty names at the end without an error.
constexpr std::array<std::string_view, 14> kDirectionNames{
    "Forward",          "Left",           "Right",           "UpLeft",           "UpRight",
    "DownLeft",         "DownRight",      "Backward",        "ForwardThenRight", "ForwardThenLeft",
    "RightThenForward", "LeftThenForward", "TurnAroundClockwise", "TurnAroundCounterClockwise",
};
// Runs parallel to kDirectionNames: index 8 is stored as "ForwardThenRight" and shown as "Forward
// then right". Texts here can be reworded without touching stored data.
constexpr std::array<std::string_view, 14> kDirectionTexts{
    "Forward",           "Left",
    "Right",             "Up Left",
    "Up Right",          "Down Left",
    "Down Right",        "Backward",
    "Forward then right", "Forward then left",
    "Right then forward", "Left then forward",
    "U-turn (clockwise)", "U-turn (counterclockwise)",
};

constexpr std::array<std::string_view, 7> kMountingModeNames{"Wall", "Overhead",     "Floor", "Flag",
                                                             "Door", "Freestanding", "Facade"};
// Differs from the stored names only in the cedilla of the last entry; the stored spelling stays
// plain ASCII.
constexpr std::array<std::string_view, 7> kMountingModeTexts{"Wall", "Overhead",     "Floor",     "Flag",
                                                             "Door", "Freestanding", "Fa\u00e7ade"};

constexpr std::array<std::string_view, 4> kNavigationSubCategoryNames{"Directory", "Lift", "Map", "Staircase"};

// A value beyond the table yields an empty view instead of reading past the end. A negative value
// would wrap to a huge index and end up there too.
template <std::size_t N, class E>
std::string_view entry(const std::array<std::string_view, N>& table, E value) {
    const auto i = static_cast<std::size_t>(value);
    return i < N ? table[i] : std::string_view{};
}

}  // namespace

std::string code(SignCategory category) { return std::string(entry(kSignCategoryCodes, category)); }

std::string_view display_text(SignCategory category) { return entry(kSignCategoryNames, category); }
std::string_view display_text(Direction direction) { return entry(kDirectionTexts, direction); }
std::string_view display_text(MountingMode mode) { return entry(kMountingModeTexts, mode); }

// The returned views point at string literals, so they stay valid for the whole run and need no
// copy.
std::string_view variant_name(SignCategory category) { return entry(kSignCategoryNames, category); }
std::string_view variant_name(Direction direction) { return entry(kDirectionNames, direction); }
std::string_view variant_name(MountingMode mode) { return entry(kMountingModeNames, mode); }
std::string_view variant_name(NavigationSubCategory sub_category) {
    return entry(kNavigationSubCategoryNames, sub_category);
}

// Unlike display_text, these give the variant name, so a Direction prints as "UpLeft" and not "Up
// Left".
std::string debug_text(SignCategory category) { return std::string(variant_name(category)); }
std::string debug_text(Direction direction) { return std::string(variant_name(direction)); }
std::string debug_text(MountingMode mode) { return std::string(variant_name(mode)); }
std::string debug_text(NavigationSubCategory sub_category) { return std::string(variant_name(sub_category)); }

// The readers match against the stored names, not the display texts: "Facade" is a mounting mode
// here, while the spelling with the cedilla is not in the table.
json::ReadStatus from_json(const json::Value& v, SignCategory& out) {
    return json::read_unit_variant(v, kSignCategoryNames, out);
}
json::ReadStatus from_json(const json::Value& v, Direction& out) {
    return json::read_unit_variant(v, kDirectionNames, out);
}
json::ReadStatus from_json(const json::Value& v, MountingMode& out) {
    return json::read_unit_variant(v, kMountingModeNames, out);
}
json::ReadStatus from_json(const json::Value& v, NavigationSubCategory& out) {
    return json::read_unit_variant(v, kNavigationSubCategoryNames, out);
}

// Each writer must keep using the table of its reader above, otherwise a written value would not
// read back as the same enumerator.
void to_json(json::Writer& w, SignCategory category) { json::write_unit_variant(w, kSignCategoryNames, category); }
void to_json(json::Writer& w, Direction direction) { json::write_unit_variant(w, kDirectionNames, direction); }
void to_json(json::Writer& w, MountingMode mode) { json::write_unit_variant(w, kMountingModeNames, mode); }
void to_json(json::Writer& w, NavigationSubCategory sub_category) {
    json::write_unit_variant(w, kNavigationSubCategoryNames, sub_category);
}

}  // namespace lib_model::sign::sign_type::enums
