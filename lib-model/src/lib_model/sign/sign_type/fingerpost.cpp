/*
 * Turns a fingerpost's settings into its ring of faces and finds which face a path segment belongs
 * to. Rebuilding normalises the settings, stores them back in the sign type and generates one face
 * per direction sector, so face k sits at the centre angle of sector k. The segment lookup reads
 * those stored settings as they are and returns the same k, which therefore fits the faces only if
 * they were rebuilt after the last change of settings. Whole degrees are used up to the point
 * where an angle is needed in float radians.
 */
#include "lib_model/sign/sign_type/fingerpost.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "lib_model/sign/sign_type.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::sign::sign_type {

namespace fingerpost {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// Reading and writing both go through this one description, so a field added here enters both, and
// the order of the calls is the order of the keys as written.
constexpr stored::Record kFingerpostConfig{"FingerpostConfig", [](auto& f, auto& c) {
    f("sensitivity_deg", c.sensitivity_deg, stored::kDefault);
    f("same_direction_tolerance_deg", c.same_direction_tolerance_deg, stored::kDefault);
    f("num_dir_max", c.num_dir_max, stored::kDefault);
    f("max_msg_per_sign", c.max_msg_per_sign, stored::kDefault);
    f("max_msg_per_dir", c.max_msg_per_dir, stored::kDefault);
}};

// The allowed width nearest to `width`; on equal distance the smaller one.
std::uint16_t nearest_sector_width(std::uint16_t width) {
    std::uint16_t best = kSectorWidths.front();
    int best_distance = std::abs(int{width} - int{best});
    for (std::uint16_t candidate : kSectorWidths) {
        const int distance = std::abs(int{width} - int{candidate});
        // The strict comparison, together with the ascending table, settles ties: 7 is one away
        // from both 6 and 8 and stays at 6. Widths outside the table end at its ends, 0 at 2 and
        // 1000 at 360.
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

FingerpostConfig FingerpostConfig::normalized() const {
    FingerpostConfig out = *this;
    // Whole degrees over 15 are never exactly halfway, so rounding is (x + 7) div 15.
    const unsigned sensitivity = std::clamp<unsigned>(sensitivity_deg, 15, 360);
    // 22 gives 29 div 15 = 1, so 15; 23 gives 30 div 15 = 2, so 30.
    out.sensitivity_deg = static_cast<std::uint16_t>(std::clamp<unsigned>((sensitivity + 7) / 15 * 15, 15, 360));
    out.same_direction_tolerance_deg = nearest_sector_width(same_direction_tolerance_deg);
    // Uses the width already normalised on the line before, so the order matters. Width 5 has 72
    // sectors and the limit is 24; width 120 has 3 sectors, so at most 3 directions.
    const unsigned limit = std::min(24u, 360u / out.same_direction_tolerance_deg);
    out.num_dir_max = static_cast<std::uint8_t>(num_dir_max == 0 ? 1u : std::min<unsigned>(num_dir_max, limit));
    if (out.max_msg_per_sign == 0) out.max_msg_per_sign = 1;
    if (out.max_msg_per_dir == 0) out.max_msg_per_dir = 1;
    return out;
}

std::uint64_t FingerpostConfig::sector_count() const {
    // Width 0 counts as 1 and gives 360 sectors; a width above 360 gives none.
    return 360u / std::max<unsigned>(same_direction_tolerance_deg, 1u);
}

std::optional<std::uint16_t> FingerpostConfig::sector_center_angle_deg(std::uint64_t sector) const {
    // Checking first also keeps the product below small: for a sector under the count it stays
    // under 360.
    if (sector >= sector_count()) return std::nullopt;
    return static_cast<std::uint16_t>(sector * same_direction_tolerance_deg % 360u);
}

std::optional<float> FingerpostConfig::sector_center_angle_rad(std::uint64_t sector) const {
    const auto degrees = sector_center_angle_deg(sector);
    if (!degrees) return std::nullopt;
    return static_cast<float>(*degrees) * kDegToRad;
}

json::ReadStatus from_json(const json::Value& v, FingerpostConfig& out) {
    return json::read_record(v, kFingerpostConfig, out);
}
void to_json(json::Writer& w, const FingerpostConfig& config) { json::write_record(w, kFingerpostConfig, config); }

}  // namespace fingerpost

using fingerpost::kDegToRad;
using fingerpost::kPi;
using fingerpost::kTwoPi;

// The position in the result is the sector index, so the order must not change. The settings are
// taken as given; callers normalise them first if they need an allowed width.
std::vector<SignTypeFace> SignType::faces_for_fingerpost(const FingerpostConfig& config) {
    std::vector<SignTypeFace> faces;
    const std::uint64_t count = config.sector_count();
    faces.reserve(count);
    for (std::uint64_t k = 0; k < count; ++k) {
        // k is below the count, so the optional holds a value.
        const std::uint16_t degrees = *config.sector_center_angle_deg(k);
        const float theta = static_cast<float>(degrees) * kDegToRad;
        // The face's rotation is brought down to at most π, so 270° becomes about -1.57, while its
        // position uses the unreduced angle on a circle of radius 2.1.
        float rot = theta;
        while (rot > kPi) rot -= kTwoPi;
        faces.push_back(SignTypeFace{fmt::format("{}\u00b0", degrees),
                                     {Direction::Forward},
                                     rot,
                                     {2.1f * std::cos(theta), 2.1f * std::sin(theta)},
                                     std::nullopt});
    }
    return faces;
}

// Replaces all faces, including any changes made to them; sign types of other arrangements are
// left alone. Missing settings become the defaults.
void SignType::fingerpost_rebuild_faces() {
    if (face_configuration != FaceConfiguration::FingerPost) return;
    const FingerpostConfig config = fingerpost_config.value_or(FingerpostConfig{}).normalized();
    fingerpost_config = config;
    faces = faces_for_fingerpost(config);
}

namespace {

// Beyond this size adding or taking 2π one step at a time is slow and, for large
// enough values, changes nothing at all; such angles are reduced with fmod first.
constexpr float kStepwiseReductionLimit = 64.0f * kPi;

// floor(x) as an unsigned 64-bit number: negative values and NaN give 0, values
// beyond the range the largest one.
std::uint64_t saturating_u64(float x) {
    // Written as a negation so that NaN, for which every comparison is false, also ends here. Both
    // range checks must precede the cast, since converting a float outside the target's range is
    // undefined behaviour.
    if (!(x > 0.0f)) return 0;
    if (x >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

}  // namespace

std::optional<std::uint64_t> SignType::fingerpost_sector_index_for_path_segment(float sign_rotation,
                                                                                 lib_geometry::Pos2 start,
                                                                                 lib_geometry::Pos2 end) const {
    if (face_configuration != FaceConfiguration::FingerPost || !fingerpost_config) return std::nullopt;
    const FingerpostConfig& config = *fingerpost_config;

    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    // Compares the squared length, so points closer than about 0.00035 have no usable direction.
    if (dx * dx + dy * dy <= 1.1920929e-7f) return std::nullopt;

    float a = std::atan2(dy, dx) - sign_rotation;
    // A rotation or point that is not finite has no direction.
    if (!std::isfinite(a)) return std::nullopt;
    // fmod leaves a value strictly between -2π and 2π, after which the loops need at most one
    // step.
    if (std::fabs(a) > kStepwiseReductionLimit) a = std::fmod(a, kTwoPi);
    while (a <= -kPi) a += kTwoPi;
    while (a > kPi) a -= kTwoPi;

    // The window test needs the angle in (-π, π], centred on the sign's rotation. A sensitivity of
    // 90 accepts -45° to 45°, both edges included; 360 skips the test, so rounding near π cannot
    // drop a segment.
    if (config.sensitivity_deg < 360) {
        const float h = static_cast<float>(config.sensitivity_deg) * kDegToRad * 0.5f;
        if (a < -h || a > h) return std::nullopt;
    }
    // Such a width has a sector count of 0, which would make the final modulo divide by zero.
    if (config.same_direction_tolerance_deg > 360) return std::nullopt;

    const float w = static_cast<float>(config.same_direction_tolerance_deg) * kDegToRad;
    // Width 0 would divide by zero below, so every direction falls into sector 0.
    if (w <= 1.1920929e-7f) return 0;

    while (a < 0.0f) a += kTwoPi;
    while (a >= kTwoPi) a -= kTwoPi;

    // Adding half a width centres the sectors on their angles. With width 5, 3° gives 5.5 / 5 =
    // 1.1, sector 1; 358° gives 360.5 / 5 = 72.1, and 72 mod 72 wraps to sector 0, whose range
    // straddles the sign's rotation.
    const std::uint64_t k = saturating_u64(std::floor((0.5f * w + a) / w));
    return k % config.sector_count();
}

}  // namespace lib_model::sign::sign_type
