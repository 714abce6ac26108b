#pragma once
// The fingerpost arrangement: `FingerpostConfig`, the settings from which a
// fingerpost sign type's ring of faces follows (one face per direction sector around
// the sign).
//
// Sector k is centred on k × `same_direction_tolerance_deg` degrees from the sign's
// rotation, counted like the angle of a vector (x, y) by atan2(y, x); the sector count
// is 360 div max(width, 1). Angles in radians use the 32-bit floats 0.017453292 (π/180),
// 3.1415927 (π) and 6.2831855 (2π).
//
// Stored form: {"sensitivity_deg", "same_direction_tolerance_deg", "num_dir_max",
// "max_msg_per_sign", "max_msg_per_dir"}, all integers, in that order. Every key may
// be missing (the default configuration's value applies); values are kept as stored
// and normalised only when their sign type is read (lib_model/sign/sign_type.hpp).
//
// The face ring, its rebuilding and the sector of a path segment are operations of
// `SignType` (declared in sign_type.hpp, defined in fingerpost.cpp).

#include <array>
#include <cstdint>
#include <optional>

#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::sign::sign_type::fingerpost {

inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;

// The allowed sector widths: the divisors of 360 from 2 upward.
inline constexpr std::array<std::uint16_t, 23> kSectorWidths{2,  3,  4,  5,  6,  8,  9,  10, 12,  15,  18, 20,
                                                             24, 30, 36, 40, 45, 60, 72, 90, 120, 180, 360};

struct FingerpostConfig {
    // Width of the window, centred on the sign's rotation, within which path segments
    // count for the sign; 360 takes every direction.
    std::uint16_t sensitivity_deg = 360;
    // Width of one direction sector.
    std::uint16_t same_direction_tolerance_deg = 5;
    // The most directions the sign may show.
    std::uint8_t num_dir_max = 4;
    // Message capacity of the whole sign and of one direction.
    std::uint64_t max_msg_per_sign = 12;
    std::uint64_t max_msg_per_dir = 3;

    // The normalised copy: sensitivity a multiple of 15 in 15..360 (nearest), width
    // the nearest allowed width (ties to the smaller), num_dir_max in 1..min(24, 360 div
    // width), both capacities at least 1. Idempotent; the default is normalised.
    FingerpostConfig normalized() const;

    // 360 div max(width, 1).
    std::uint64_t sector_count() const;
    // (k × width) mod 360 in whole degrees, or nothing when k is not below the count.
    std::optional<std::uint16_t> sector_center_angle_deg(std::uint64_t sector) const;
    // The same angle in radians (degrees × 0.017453292 in float).
    std::optional<float> sector_center_angle_rad(std::uint64_t sector) const;

    bool operator==(const FingerpostConfig&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, FingerpostConfig& out);
void to_json(lib_utils::json::Writer& w, const FingerpostConfig& config);

}  // namespace lib_model::sign::sign_type::fingerpost
