/*
 * Checks fingerpost signs, whose faces form a ring of equal sectors around the post. The tests
 * follow the configuration from normalising its numbers, through sector counts and centre angles,
 * to the faces built from it and the lookup that assigns a path segment to a sector. Normalising
 * is a separate step: reading JSON or setting the field leaves values as given, while rebuilding
 * the faces normalises them. The helpers fingerpost_with and sector_at build a sign from a raw
 * configuration and query it by an angle in degrees.
 */
#include "lib_model/sign/sign_type/fingerpost.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "lib_model/sign/sign_type.hpp"
#include "lib_utils/json.hpp"
#include "json_text_helpers.hpp"

namespace fingerpost_test {

namespace json = lib_utils::json;
using lib_geometry::Pos2;
using lib_model::sign::sign_type::Direction;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::SignCategory;
using lib_model::sign::sign_type::SignType;
using lib_model::sign::sign_type::fingerpost::FingerpostConfig;
using lib_model::sign::sign_type::fingerpost::kSectorWidths;
using json_text::read_error;
using json_text::write;

namespace {

// The configuration goes straight into the field without being normalised, so tests can hand
// widths such as 0 or 361 to the lookup.
SignType fingerpost_with(FingerpostConfig config) {
    SignType type = SignType::create(SignCategory::Direction, "F", 1, {.face_configuration = FaceConfiguration::FingerPost});
    type.fingerpost_config = config;
    return type;
}

// The segment from the origin in the direction `degrees` (exact 45° uses (1, 1)).
std::optional<std::uint64_t> sector_at(const SignType& type, float degrees, float rotation = 0.0f) {
    const float radians = degrees * 0.017453292f;
    return type.fingerpost_sector_index_for_path_segment(rotation, Pos2{0.0f, 0.0f},
                                                         Pos2{std::cos(radians), std::sin(radians)});
}

}  // namespace

TEST(FingerpostConfig, Normalisation) {
    struct Case {
        FingerpostConfig in;
        FingerpostConfig out;
    };
    // Fields are sensitivity, sector width, direction limit, messages per sign and messages per
    // direction. Sensitivity rounds to the nearest multiple of 15 within 15 to 360, so 22 gives 15
    // and 23 gives 30. Width moves to an allowed one, such as 11 to 10. The direction limit is
    // then held between 1 and the smaller of 24 and 360 divided by the new width: with 150
    // becoming 120, 255 becomes 3. Message limits are raised to at least 1 and have no upper cap.
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, {15, 2, 1, 1, 1}},
        {{359, 7, 200, 5, 2}, {360, 6, 24, 5, 2}},
        {{90, 100, 9, 1, 1}, {90, 90, 4, 1, 1}},
        {{22, 1, 1, 1, 1}, {15, 2, 1, 1, 1}},
        {{23, 11, 255, 1, 1}, {30, 10, 24, 1, 1}},
        {{352, 150, 255, 1, 1}, {345, 120, 3, 1, 1}},
        {{353, 1000, 255, 1, 1}, {360, 360, 1, 1, 1}},
        {{1000, 30, 255, 1, 1}, {360, 30, 12, 1, 1}},
        {{65535, 65535, 255, 18446744073709551615u, 7}, {360, 360, 1, 18446744073709551615u, 7}},
        {{360, 5, 4, 12, 3}, {360, 5, 4, 12, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.in.normalized(), c.out) << c.in.sensitivity_deg << "/" << c.in.same_direction_tolerance_deg;
    }
    EXPECT_EQ(FingerpostConfig{}.normalized(), FingerpostConfig{});

    // Every result is normalised and normalising it again changes nothing.
    for (unsigned width = 0; width <= 400; ++width) {
        // The sensitivities sit around the rounding step between 7 and 8, around the minimum of 15
        // and around the maximum of 360.
        for (unsigned sensitivity : {0u, 7u, 8u, 14u, 15u, 16u, 200u, 359u, 360u, 361u}) {
            const FingerpostConfig n =
                FingerpostConfig{static_cast<std::uint16_t>(sensitivity), static_cast<std::uint16_t>(width), 255, 0, 0}
                    .normalized();
            EXPECT_EQ(n.normalized(), n);
            EXPECT_EQ(n.sensitivity_deg % 15, 0);
            EXPECT_NE(std::find(kSectorWidths.begin(), kSectorWidths.end(), n.same_direction_tolerance_deg),
                      kSectorWidths.end());
            // Each allowed width divides the circle evenly, so the ring closes without a narrower
            // last sector.
            EXPECT_EQ(360 % n.same_direction_tolerance_deg, 0);
        }
    }
}

TEST(FingerpostConfig, SectorCentres) {
    // Width 5 gives 360 / 5 = 72 sectors with indices 0 to 71. A centre lies at index times width,
    // so 71 gives 355°, and index 72 has none.
    const FingerpostConfig width5{360, 5, 4, 12, 3};
    EXPECT_EQ(width5.sector_count(), 72u);
    EXPECT_EQ(width5.sector_center_angle_deg(0), 0);
    EXPECT_EQ(width5.sector_center_angle_deg(71), 355);
    EXPECT_EQ(width5.sector_center_angle_deg(72), std::nullopt);
    EXPECT_EQ(width5.sector_center_angle_rad(72), std::nullopt);
    EXPECT_EQ(width5.sector_center_angle_rad(18), 1.5707964f);
    EXPECT_EQ(width5.sector_center_angle_rad(36), 3.1415927f);
    // Widths outside the allowed ones still give whole sectors only.
    EXPECT_EQ((FingerpostConfig{360, 0, 4, 12, 3}.sector_count()), 360u);
    // 360 / 7 leaves 51 whole sectors, so index 50 is the last one. A width of 400 leaves none,
    // and even index 0 has no centre.
    EXPECT_EQ((FingerpostConfig{360, 7, 4, 12, 3}.sector_center_angle_deg(51)), std::nullopt);
    EXPECT_EQ((FingerpostConfig{360, 400, 4, 12, 3}.sector_center_angle_deg(0)), std::nullopt);
}

TEST(FingerpostFaces, RingOfWidth90) {
    const auto faces = SignType::faces_for_fingerpost({360, 90, 4, 12, 3});
    ASSERT_EQ(faces.size(), 4u);
    const char* names[] = {"0\u00b0", "90\u00b0", "180\u00b0", "270\u00b0"};
    // Turns are kept above -π and up to π, so 270° appears as a quarter turn the other way. These
    // floats are compared exactly, and the last one differs from the negated quarter turn in its
    // final digit.
    const float turns[] = {0.0f, 1.5707964f, 3.1415927f, -1.5707965f};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(faces[k].face_name, names[k]);
        EXPECT_EQ(faces[k].rot_relative, turns[k]) << k;
        EXPECT_EQ(faces[k].acceptable_directions, std::set<Direction>{Direction::Forward});
        EXPECT_EQ(faces[k].message_capacity, std::nullopt);
    }
    // Each face sits 2.1 from the centre in its own direction. Components that are zero on paper
    // are compared with a tolerance, since the sine and cosine of a rounded π are not exactly
    // zero.
    EXPECT_EQ(faces[0].offset, (lib_geometry::Vec2{2.1f, 0.0f}));
    EXPECT_NEAR(faces[1].offset.x, 0.0f, 1e-6f);
    EXPECT_EQ(faces[1].offset.y, 2.1f);
    EXPECT_EQ(faces[2].offset.x, -2.1f);
    EXPECT_NEAR(faces[2].offset.y, 0.0f, 1e-6f);
    EXPECT_EQ(faces[3].offset.y, -2.1f);

    EXPECT_EQ(SignType::faces_for_fingerpost(FingerpostConfig{}).size(), 72u);
    EXPECT_EQ(SignType::faces_for_fingerpost({360, 10, 4, 12, 3}).size(), 36u);
    const auto width5 = SignType::faces_for_fingerpost(FingerpostConfig{});
    EXPECT_EQ(width5[71].face_name, "355\u00b0");
    // The upper bound is inclusive and the lower is not, so the face at 180° has one
    // representation, +π.
    for (const auto& face : width5) {
        EXPECT_GT(face.rot_relative, -3.1415927f);
        EXPECT_LE(face.rot_relative, 3.1415927f);
    }
}

TEST(FingerpostFaces, Rebuilding) {
    // For any face configuration other than FingerPost, as with this multi-sided sign, rebuilding
    // must leave the whole sign untouched.
    SignType multi = SignType::create(SignCategory::Identification, "I", 1, {.face_configuration = FaceConfiguration::MultiSided});
    const SignType before = multi;
    multi.fingerpost_rebuild_faces();
    EXPECT_EQ(multi, before);

    SignType post = fingerpost_with({360, 11, 30, 12, 0});
    post.category = SignCategory::Identification;  // left alone: only normalisation moves it
    post.fingerpost_rebuild_faces();
    // Rebuilding writes the normalised values back into the sign: width 11 becomes 10, limit 30
    // becomes 24 and 0 messages per direction becomes 1. The 36 faces follow from the new width,
    // 360 / 10.
    EXPECT_EQ(post.fingerpost_config, (FingerpostConfig{360, 10, 24, 12, 1}));
    EXPECT_EQ(post.faces.size(), 36u);
    EXPECT_EQ(post.category, SignCategory::Identification);

    // A missing configuration is replaced by the default one, whose width of 5 gives 72 faces.
    post.fingerpost_config.reset();
    post.fingerpost_rebuild_faces();
    EXPECT_EQ(post.fingerpost_config, FingerpostConfig{});
    EXPECT_EQ(post.faces.size(), 72u);
}

TEST(FingerpostSectors, SegmentsBySector) {
    // Sectors are centred on their angles, so with width 90 sector 0 runs from -45° up to, but not
    // including, 45°. That is why 44° is in sector 0 and exactly 45° in sector 1.
    const SignType type = fingerpost_with({360, 90, 4, 12, 3});
    EXPECT_EQ(sector_at(type, 0.0f), 0u);
    EXPECT_EQ(sector_at(type, 90.0f), 1u);
    EXPECT_EQ(type.fingerpost_sector_index_for_path_segment(0.0f, {0, 0}, {1, 1}), 1u);  // exactly 45°
    EXPECT_EQ(sector_at(type, 44.0f), 0u);
    EXPECT_EQ(sector_at(type, -10.0f), 0u);
    EXPECT_EQ(sector_at(type, 180.0f), 2u);
    EXPECT_EQ(sector_at(type, 270.0f), 3u);
    EXPECT_EQ(sector_at(type, 316.0f), 0u);
    // The sign's rotation turns the sectors with it.
    EXPECT_EQ(sector_at(type, 90.0f, 1.5707964f), 0u);
    // The rotation is subtracted from the segment's angle: 0° - 90° is -90°, the same as 270°,
    // which is sector 3.
    EXPECT_EQ(sector_at(type, 0.0f, 1.5707964f), 3u);
    // From any start point, only the direction counts.
    EXPECT_EQ(type.fingerpost_sector_index_for_path_segment(0.0f, {10, 10}, {10, 15}), 1u);

    // Sensitivity is the full opening angle around the sign's facing direction. A value of 90
    // accepts 45° to either side, so 60° has no sector although the ring itself covers it.
    const SignType window = fingerpost_with({90, 90, 4, 12, 3});
    EXPECT_EQ(sector_at(window, 60.0f), std::nullopt);
    EXPECT_EQ(window.fingerpost_sector_index_for_path_segment(0.0f, {0, 0}, {1, 1}), 1u);   // 45° counts
    EXPECT_TRUE(window.fingerpost_sector_index_for_path_segment(0.0f, {0, 0}, {1, -1}).has_value());  // so does −45°

    // A segment needs a usable direction: equal end points give none, and neither does a length of
    // about 0.00028.
    EXPECT_EQ(type.fingerpost_sector_index_for_path_segment(0.0f, {3, 4}, {3, 4}), std::nullopt);
    EXPECT_EQ(type.fingerpost_sector_index_for_path_segment(0.0f, {0, 0}, {2e-4f, 2e-4f}), std::nullopt);
    const SignType single = SignType::create(SignCategory::Direction, "D", 1);
    EXPECT_EQ(sector_at(single, 0.0f), std::nullopt);
    // Unlike rebuilding, the lookup does not fall back to a default configuration; without one
    // there is no sector.
    SignType without_config = type;
    without_config.fingerpost_config.reset();
    EXPECT_EQ(sector_at(without_config, 0.0f), std::nullopt);
}

TEST(FingerpostSectors, UnusableConfigurationsAndAngles) {
    EXPECT_EQ(sector_at(fingerpost_with({360, 0, 4, 12, 3}), 123.0f), 0u);
    // A width beyond the full circle leaves no sector to assign, even for a segment straight
    // ahead.
    EXPECT_EQ(sector_at(fingerpost_with({360, 361, 4, 12, 3}), 0.0f), std::nullopt);
    // The half-sector just below 360° belongs to sector 0 (width 5: from 357.5°).
    const SignType width5 = fingerpost_with(FingerpostConfig{});
    EXPECT_EQ(sector_at(width5, 358.0f), 0u);
    // Sector 71 is centred on 355° and reaches 2.5° further, so 357° still belongs to it.
    EXPECT_EQ(sector_at(width5, 357.0f), 71u);

    // Angles that are not finite have no sector (and never hang the reduction).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(sector_at(width5, 10.0f, nan), std::nullopt);
    EXPECT_EQ(sector_at(width5, 10.0f, inf), std::nullopt);
    EXPECT_EQ(sector_at(width5, 10.0f, -inf), std::nullopt);
    EXPECT_EQ(width5.fingerpost_sector_index_for_path_segment(0.0f, {0, 0}, {nan, 1}), std::nullopt);
    // A huge rotation is reduced in one step instead of 2π at a time.
    const auto far = sector_at(width5, 0.0f, 1.0e9f);
    // Just the index range is checked. Neighbouring floats near 1e9 lie 64 radians apart, many
    // full turns, so no particular sector would be meaningful.
    ASSERT_TRUE(far.has_value());
    EXPECT_LT(*far, 72u);
    // Moderately large rotations keep the stepwise result.
    EXPECT_EQ(sector_at(width5, 0.0f, 20.0f * 6.2831855f), 0u);
}

TEST(FingerpostConfigStored, RoundTripDefaultsAndErrors) {
    const char* text =
        R"({"sensitivity_deg":90,"same_direction_tolerance_deg":7,"num_dir_max":30,"max_msg_per_sign":0,"max_msg_per_dir":3})";
    auto config = json::from_text<FingerpostConfig>(text);
    ASSERT_TRUE(config);
    // Read as stored; normalised only with its sign type.
    EXPECT_EQ(*config, (FingerpostConfig{90, 7, 30, 0, 3}));
    EXPECT_EQ(write(*config), text);

    EXPECT_EQ(json::from_text<FingerpostConfig>("{}"), FingerpostConfig{});
    // Absent fields take their defaults, and unknown ones such as "other" are ignored whatever
    // they hold.
    EXPECT_EQ(json::from_text<FingerpostConfig>(R"({"num_dir_max":2,"other":[1]})"), (FingerpostConfig{360, 5, 2, 12, 3}));
    // An array fills the fields in declaration order, and a short one leaves the rest at their
    // defaults.
    EXPECT_EQ(json::from_text<FingerpostConfig>("[15,30]"), (FingerpostConfig{15, 30, 4, 12, 3}));
    EXPECT_EQ(read_error<FingerpostConfig>(R"({"num_dir_max":2,"num_dir_max":3})"), "duplicate field `num_dir_max`");
    // Numbers outside a field's integer type are refused instead of wrapped or clamped; u16 ends
    // at 65535, and clamping to 360 happens later, in normalising.
    EXPECT_EQ(read_error<FingerpostConfig>(R"({"sensitivity_deg":70000})"), "invalid value: integer `70000`, expected u16");
    EXPECT_EQ(read_error<FingerpostConfig>(R"({"num_dir_max":-1})"), "invalid value: integer `-1`, expected u8");
    EXPECT_EQ(read_error<FingerpostConfig>(R"("x")"), "invalid type: string \"x\", expected struct FingerpostConfig");
}

}  // namespace fingerpost_test
