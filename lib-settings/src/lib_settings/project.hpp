#pragma once
// How a project's plan is displayed: which sign faces and path points carry labels,
// whether level views keep themselves fitted, and the size factors of symbols, lines
// and labels. Member `project` of the settings record (lib_settings/settings.hpp).
//
// Stored form (JSON in the project file, the notation in the application storage):
// all seven fields in declaration order, each flag set as the integer of its bits.
// Reading requires all seven keys (no defaults); a flag set above 7 fails with
// "invalid bits"; the JSON array form needs exactly seven values.

#include <array>
#include <cstdint>

#include "lib_settings/flags.hpp"
#include "lib_settings/stored_fwd.hpp"

namespace lib_settings::project {

// Which sign faces carry labels, by the category of their sign type.
class SignFaceTypeFlags : public FlagSet<SignFaceTypeFlags, 0b111> {
public:
    static const SignFaceTypeFlags DIRECTION;
    static const SignFaceTypeFlags NAVIGATION;
    static const SignFaceTypeFlags IDENTIFICATION;
    // The named flags in their order: DIRECTION, NAVIGATION, IDENTIFICATION.
    static constexpr std::array<SignFaceTypeFlags, 3> iter();
};
inline constexpr SignFaceTypeFlags SignFaceTypeFlags::DIRECTION = SignFaceTypeFlags::from_bits(1).value();
inline constexpr SignFaceTypeFlags SignFaceTypeFlags::NAVIGATION = SignFaceTypeFlags::from_bits(2).value();
inline constexpr SignFaceTypeFlags SignFaceTypeFlags::IDENTIFICATION = SignFaceTypeFlags::from_bits(4).value();
constexpr std::array<SignFaceTypeFlags, 3> SignFaceTypeFlags::iter() {
    return {DIRECTION, NAVIGATION, IDENTIFICATION};
}

// Which path points carry their name labels, by kind.
class PathPointKindFlags : public FlagSet<PathPointKindFlags, 0b111> {
public:
    static const PathPointKindFlags DECISION_POINT;
    static const PathPointKindFlags TARGET_POINT;
    static const PathPointKindFlags PATH_POINT;
    // The named flags in their order: DECISION_POINT, TARGET_POINT, PATH_POINT.
    static constexpr std::array<PathPointKindFlags, 3> iter();
};
inline constexpr PathPointKindFlags PathPointKindFlags::DECISION_POINT = PathPointKindFlags::from_bits(1).value();
inline constexpr PathPointKindFlags PathPointKindFlags::TARGET_POINT = PathPointKindFlags::from_bits(2).value();
inline constexpr PathPointKindFlags PathPointKindFlags::PATH_POINT = PathPointKindFlags::from_bits(4).value();
constexpr std::array<PathPointKindFlags, 3> PathPointKindFlags::iter() {
    return {DECISION_POINT, TARGET_POINT, PATH_POINT};
}

struct ProjectSettings {
    SignFaceTypeFlags show_sf_labels = SignFaceTypeFlags::DIRECTION | SignFaceTypeFlags::NAVIGATION;
    PathPointKindFlags show_pp_labels = PathPointKindFlags::TARGET_POINT;
    bool fit_to_screen = true;  // "Auto fit"
    // The base size of symbols: this factor times the smaller side of the drawn extent.
    float base_size_factor = 0.0075f;
    float line_width_factor = 0.35f;   // × base size
    float point_size_factor = 0.8f;    // × base size
    float label_size_factor = 1.0f;    // × base size

    bool operator==(const ProjectSettings&) const = default;
};

// A flag set: the integer 0..255 of its bits; a bit outside the three named flags
// fails with "invalid bits".
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, SignFaceTypeFlags& out);
void to_json(lib_utils::json::Writer& w, SignFaceTypeFlags flags);
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, PathPointKindFlags& out);
void to_json(lib_utils::json::Writer& w, PathPointKindFlags flags);
lib_utils::notation::ReadStatus from_notation(const lib_utils::notation::Value& v, SignFaceTypeFlags& out);
void to_notation(lib_utils::notation::Writer& w, SignFaceTypeFlags flags);
lib_utils::notation::ReadStatus from_notation(const lib_utils::notation::Value& v, PathPointKindFlags& out);
void to_notation(lib_utils::notation::Writer& w, PathPointKindFlags flags);

lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, ProjectSettings& out);
void to_json(lib_utils::json::Writer& w, const ProjectSettings& settings);
// The record `ProjectSettings(...)`, its name optional when read.
lib_utils::notation::ReadStatus from_notation(const lib_utils::notation::Value& v, ProjectSettings& out);
void to_notation(lib_utils::notation::Writer& w, const ProjectSettings& settings);

}  // namespace lib_settings::project
